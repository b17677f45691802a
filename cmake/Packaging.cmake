# The Debian package savo-vodariz_<version>_<arch>.deb (`cpack --preset dev` or `--preset release`).
# Installed under /usr as Debian lays out a program with private libraries (<triplet>: the
# multiarch folder, x86_64-linux-gnu on amd64):
#   bin/savo_vodariz                       -> ../lib/<triplet>/savo-vodariz/savo_vodariz
#   lib/<triplet>/savo-vodariz/            the program, the engine and the URL-launcher plug-in
#   lib/<triplet>/savo-vodariz/data/app.so the app module
#   lib/<triplet>/savo-vodariz/data/assets -> ../../../../share/savo-vodariz/assets
#   share/savo-vodariz/assets/             the logo; the fonts as links into Debian's font packages
#   share/applications, share/metainfo, share/icons/hicolor, share/man/man1, share/doc/savo-vodariz
# The program finds "data" beside its own resolved path (/proc/self/exe), so the same layout serves
# the build folder and /usr; the run path $ORIGIN finds the private libraries beside it, outside the
# dynamic linker's folders (no ldconfig).

set(SAVO_VODARIZ_PACKAGE_NAME savo-vodariz)
# Desktops and software centres know the program by this name (desktop entry, icons, metainfo):
# it never changes once released.
set(SAVO_VODARIZ_APP_ID com.savo_vodariz.savo_vodariz)
# SAVO_VODARIZ_VERSION_TEXT (1.0.1+4 from 1.0.1.4) comes from cmake/Components.cmake.
set(SAVO_VODARIZ_HOMEPAGE_URL "https://savo-vodariz.com" CACHE STRING
    "The program's web site; software centres show the screenshots published under <site>/captures/")
set(SAVO_VODARIZ_PACKAGE_MAINTAINER "SAVO-VODARIZ <contact@savo-vodariz.com>" CACHE STRING
    "Who distributes the package, as \"Name <e-mail>\"")

set(packaging_source ${PROJECT_SOURCE_DIR}/packaging/linux)
set(packaging_build ${CMAKE_BINARY_DIR}/packaging)
if(NOT CMAKE_LIBRARY_ARCHITECTURE)
    message(FATAL_ERROR "The Debian package needs the compiler's multiarch folder (a Debian compiler)")
endif()
set(private_dir lib/${CMAKE_LIBRARY_ARCHITECTURE}/${SAVO_VODARIZ_PACKAGE_NAME})
set(share_dir share/${SAVO_VODARIZ_PACKAGE_NAME})
set(doc_dir share/doc/${SAVO_VODARIZ_PACKAGE_NAME})
set(install_prefix /usr)

# The changelog and the metainfo each list the releases; both must start with this version.
file(STRINGS ${packaging_source}/changelog changelog_top LIMIT_COUNT 1)
string(FIND "${changelog_top}" "${SAVO_VODARIZ_PACKAGE_NAME} (${SAVO_VODARIZ_VERSION_TEXT}) " changelog_position)
file(READ ${packaging_source}/savo_vodariz.metainfo.xml.in metainfo_text)
string(REGEX MATCH "<release version=\"([^\"]*)\"" metainfo_top "${metainfo_text}")
if(NOT changelog_position EQUAL 0 OR NOT CMAKE_MATCH_1 STREQUAL SAVO_VODARIZ_VERSION_TEXT)
    message(FATAL_ERROR "Version ${SAVO_VODARIZ_VERSION_TEXT}: add its entry at the top of "
                        "packaging/linux/changelog and of the releases in packaging/linux/savo_vodariz.metainfo.xml.in")
endif()

# The program, its private libraries and the app module. Shared libraries are not executable.
set(library_permissions OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(TARGETS savo_vodariz RUNTIME DESTINATION ${private_dir})
install(TARGETS sv_engine url_launcher_plugin LIBRARY DESTINATION ${private_dir} PERMISSIONS ${library_permissions})
install(TARGETS app LIBRARY DESTINATION ${private_dir}/data PERMISSIONS ${library_permissions})
install(FILES ${PROJECT_SOURCE_DIR}/assets/images/savo_vodariz_logo.png ${SAVO_VODARIZ_SCREEN_LOGO}
        DESTINATION ${share_dir}/assets/images)

# Relative links, made here and installed as links: the command, the asset folder, and each font.
set(links ${packaging_build}/links)
file(REMOVE_RECURSE ${links})
file(MAKE_DIRECTORY ${links}/bin ${links}/data ${links}/fonts)
file(CREATE_LINK ../${private_dir}/savo_vodariz ${links}/bin/savo_vodariz SYMBOLIC)
file(RELATIVE_PATH assets_target ${install_prefix}/${private_dir}/data ${install_prefix}/${share_dir}/assets)
file(CREATE_LINK ${assets_target} ${links}/data/assets SYMBOLIC)
install(FILES ${links}/bin/savo_vodariz DESTINATION bin)
install(FILES ${links}/data/assets DESTINATION ${private_dir}/data)
# The fonts stay in Debian's font packages, which the package depends on (Debian's practice: no
# second copy of a packaged font, and its security and bug fixes reach the program).
set(font_packages)
foreach(font IN LISTS SAVO_VODARIZ_FONT_FILES)
    get_filename_component(font_name ${font} NAME)
    file(RELATIVE_PATH target ${install_prefix}/${share_dir}/assets/fonts ${font})
    file(CREATE_LINK ${target} ${links}/fonts/${font_name} SYMBOLIC)
    install(FILES ${links}/fonts/${font_name} DESTINATION ${share_dir}/assets/fonts)
    execute_process(COMMAND dpkg-query --search ${font} OUTPUT_VARIABLE owner RESULT_VARIABLE status
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT status EQUAL 0 OR NOT owner MATCHES "^([^:,]+): ")
        message(FATAL_ERROR "No Debian package holds ${font}: scripts/setup installs the font packages")
    endif()
    list(APPEND font_packages ${CMAKE_MATCH_1})
endforeach()
list(REMOVE_DUPLICATES font_packages)

# Desktop entry, metainfo, manual page and the Debian documents.
configure_file(${packaging_source}/savo_vodariz.desktop.in ${packaging_build}/${SAVO_VODARIZ_APP_ID}.desktop @ONLY)
configure_file(${packaging_source}/savo_vodariz.metainfo.xml.in
               ${packaging_build}/${SAVO_VODARIZ_APP_ID}.metainfo.xml @ONLY)
install(FILES ${packaging_build}/${SAVO_VODARIZ_APP_ID}.desktop DESTINATION share/applications)
install(FILES ${packaging_build}/${SAVO_VODARIZ_APP_ID}.metainfo.xml DESTINATION share/metainfo)
install(FILES ${packaging_source}/copyright DESTINATION ${doc_dir})

# The icons at the usual hicolor sizes, made from the logo, and the compressed documents; without
# dates in the PNG chunks and the gzip headers, each build makes the same files.
find_program(SAVO_VODARIZ_CONVERT convert REQUIRED)
find_program(SAVO_VODARIZ_GZIP gzip REQUIRED)
set(icon_sizes 16 22 24 32 48 64 128 256 512)
set(packaging_outputs)
foreach(size IN LISTS icon_sizes)
    set(icon ${packaging_build}/icons/${size}x${size}/apps/${SAVO_VODARIZ_APP_ID}.png)
    add_custom_command(OUTPUT ${icon}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${packaging_build}/icons/${size}x${size}/apps
        COMMAND ${SAVO_VODARIZ_CONVERT} ${PROJECT_SOURCE_DIR}/assets/images/savo_vodariz_logo.png
                -resize ${size}x${size} -depth 8 -strip -define png:exclude-chunks=date,time PNG32:${icon}
        DEPENDS ${PROJECT_SOURCE_DIR}/assets/images/savo_vodariz_logo.png
        VERBATIM)
    list(APPEND packaging_outputs ${icon})
endforeach()
foreach(document changelog savo_vodariz.1)
    add_custom_command(OUTPUT ${packaging_build}/${document}.gz
        COMMAND ${SAVO_VODARIZ_GZIP} -9nc ${packaging_source}/${document} > ${packaging_build}/${document}.gz
        DEPENDS ${packaging_source}/${document})
    list(APPEND packaging_outputs ${packaging_build}/${document}.gz)
endforeach()
add_custom_target(linux_package_files ALL DEPENDS ${packaging_outputs})
# Everything the package holds, for a build of the package alone.
add_custom_target(package_contents)
add_dependencies(package_contents savo_vodariz sv_engine url_launcher_plugin app linux_package_files)
install(DIRECTORY ${packaging_build}/icons/ DESTINATION share/icons/hicolor)
install(FILES ${packaging_build}/changelog.gz DESTINATION ${doc_dir})
install(FILES ${packaging_build}/savo_vodariz.1.gz DESTINATION share/man/man1)

# Last of the install steps: the package's tree is checked against packaging/components.list (every
# file belongs to a component, the texts are there) and its bill of materials written beside the
# copyright, savo-vodariz.spdx.json. Installing straight into the system has no tree to describe.
# Debian's own Python (python3 of scripts/setup), not one a user's PATH puts first.
find_program(SAVO_VODARIZ_PYTHON3 python3 HINTS /usr/bin NO_DEFAULT_PATH)
find_program(SAVO_VODARIZ_PYTHON3 python3 REQUIRED)
install(CODE "
    set(tree \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
    string(REGEX REPLACE \"/usr/?\$\" \"\" package_root \"\${tree}\")
    if(package_root STREQUAL \"\" OR package_root STREQUAL tree)
        message(STATUS \"No bill of materials: \${tree} is not a package's /usr\")
    else()
        execute_process(COMMAND ${SAVO_VODARIZ_PYTHON3} ${PROJECT_SOURCE_DIR}/packaging/components spdx
                                ${SAVO_COMPONENTS_TSV} \${package_root} --name ${SAVO_VODARIZ_PACKAGE_NAME}
                                --version ${SAVO_VODARIZ_VERSION_TEXT}
                                --out \${package_root}/usr/${doc_dir}/${SAVO_VODARIZ_PACKAGE_NAME}.spdx.json
                        COMMAND_ERROR_IS_FATAL ANY)
        execute_process(COMMAND ${SAVO_VODARIZ_PYTHON3} ${PROJECT_SOURCE_DIR}/packaging/components check linux
                                ${SAVO_COMPONENTS_TSV} \${package_root}
                        COMMAND_ERROR_IS_FATAL ANY)
    endif()")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${SAVO_VODARIZ_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${SAVO_VODARIZ_VERSION_TEXT})
set(CPACK_PACKAGE_VENDOR SAVO-VODARIZ)
set(CPACK_PACKAGE_HOMEPAGE_URL ${SAVO_VODARIZ_HOMEPAGE_URL})
set(CPACK_PACKAGING_INSTALL_PREFIX ${install_prefix})
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${SAVO_VODARIZ_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Libraries the program links come from dpkg-shlibdeps; what Qt loads at run time it cannot see:
# the X11 platform plug-in (no window without it), the SQLite driver of the offline copy, the fonts.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
list(JOIN font_packages ", " font_depends)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6sql6-sqlite, ${font_depends}")
# The toolkit's French translation (a text field's menu, its dialogs' buttons); without it those
# texts stay English.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "programme de bureau d’un service d’épargne en tontine")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "\
SAVO-VODARIZ relie les clients et les responsables d’une société de collecte
d’épargne (tontine) à son service. Un client consulte son solde, ses groupes,
ses opérations, ses carnets et ses prêts directs. Un responsable enregistre
les dépôts, retraits et prêts sur les carnets des clients, valide ou rejette
les opérations, gère les prêts directs, et garde les derniers chiffres de la
société sous les yeux quand le serveur est injoignable.

Ce paquet se connecte au service ${SAVO_VODARIZ_BASE_URL}.")
include(CPack)
