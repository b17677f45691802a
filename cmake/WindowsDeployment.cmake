# Lays out beside savo_vodariz.exe what the Windows program loads, as Qt's deployment tool would: the
# Qt libraries, the plug-ins (platform, style, SQL driver, TLS back-end, image formats), zlib (Qt is
# built against Debian's zlib for Windows) and the compiler's runtime libraries, without their symbol
# tables, and the toolkit's French translation. bin/ is then the folder a user installs.
set(qt_prefix ${QT6_INSTALL_PREFIX})
if(NOT qt_prefix)
    get_filename_component(qt_prefix "${Qt6_DIR}/../../.." ABSOLUTE)
endif()
set(qt_libraries Qt6Core Qt6Gui Qt6Widgets Qt6Network Qt6Sql Qt6PrintSupport)
set(qt_plugins
    platforms/qwindows
    styles/qwindowsvistastyle
    sqldrivers/qsqlite
    tls/qschannelbackend
    tls/qcertonlybackend
    imageformats/qico)

# The runtime of the posix-thread compilers that built Qt and the program.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
                OUTPUT_VARIABLE libstdcxx OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libgcc_s_seh-1.dll
                OUTPUT_VARIABLE libgcc OUTPUT_STRIP_TRAILING_WHITESPACE)
find_file(libwinpthread libwinpthread-1.dll PATHS /usr/${MINGW_PREFIX}/lib NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_file(zlib_dll zlib1.dll PATHS /usr/${MINGW_PREFIX}/lib NO_CMAKE_FIND_ROOT_PATH REQUIRED)

set(bin ${CMAKE_BINARY_DIR}/bin)
set(deployed)
foreach(library IN LISTS qt_libraries)
    list(APPEND deployed ${bin}/${library}.dll)
    add_custom_command(OUTPUT ${bin}/${library}.dll
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${qt_prefix}/bin/${library}.dll ${bin}/
        COMMAND ${CMAKE_STRIP} --strip-unneeded ${bin}/${library}.dll
        DEPENDS ${qt_prefix}/bin/${library}.dll)
endforeach()
foreach(plugin IN LISTS qt_plugins)
    get_filename_component(folder ${plugin} DIRECTORY)
    list(APPEND deployed ${bin}/${plugin}.dll)
    add_custom_command(OUTPUT ${bin}/${plugin}.dll
        COMMAND ${CMAKE_COMMAND} -E make_directory ${bin}/${folder}
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${qt_prefix}/plugins/${plugin}.dll ${bin}/${folder}/
        COMMAND ${CMAKE_STRIP} --strip-unneeded ${bin}/${plugin}.dll
        DEPENDS ${qt_prefix}/plugins/${plugin}.dll)
endforeach()
foreach(runtime IN ITEMS ${libstdcxx} ${libgcc} ${libwinpthread} ${zlib_dll})
    get_filename_component(name ${runtime} NAME)
    list(APPEND deployed ${bin}/${name})
    add_custom_command(OUTPUT ${bin}/${name}
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${runtime} ${bin}/
        COMMAND ${CMAKE_STRIP} --strip-unneeded ${bin}/${name}
        DEPENDS ${runtime})
endforeach()
# The toolkit's French translation (its menus, dialog buttons), taken from Debian's Qt translations
# of the same version, where the app module looks first: data\translations.
set(toolkit_translation /usr/share/qt6/translations/qtbase_fr.qm)
if(NOT EXISTS ${toolkit_translation})
    message(FATAL_ERROR "${toolkit_translation} is missing: scripts/setup installs qt6-translations-l10n")
endif()
list(APPEND deployed ${bin}/data/translations/qtbase_fr.qm)
add_custom_command(OUTPUT ${bin}/data/translations/qtbase_fr.qm
    COMMAND ${CMAKE_COMMAND} -E make_directory ${bin}/data/translations
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${toolkit_translation} ${bin}/data/translations/
    DEPENDS ${toolkit_translation})
add_custom_target(windows_deployment ALL DEPENDS ${deployed})
