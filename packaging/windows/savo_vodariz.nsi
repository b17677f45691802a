; The Windows installer of SAVO-VODARIZ, made by scripts/package-windows with makensis.
; Defines given on the command line:
;   STAGE        the folder to install (build/windows/stage)
;   OUTFILE      the setup program to write
;   VERSION      the version as the program's resources carry it (1.0.1+4)
;   VERSION_QUAD the same as four numbers (1.0.1.4)
;   ICON         the program's icon
;   SIGN_COMMAND (optional) a command that signs the file named after it in place: the uninstaller is
;                signed as it is made, before it goes into the setup
; files.nsh and unfiles.nsh, made beside this file from STAGE, list what is installed and removed.

Target amd64-unicode
SetCompressor /SOLID lzma
!include "MUI2.nsh"
!include "x64.nsh"
!include "WordFunc.nsh"

!define PRODUCT "SAVO-VODARIZ"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
InstallDirRegKey HKLM "Software\${PRODUCT}" "InstallDir"
RequestExecutionLevel admin
!ifdef SIGN_COMMAND
    !uninstfinalize '${SIGN_COMMAND} "%1"' = 0
!endif

VIProductVersion "${VERSION_QUAD}"
VIAddVersionKey /LANG=1036 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1036 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1036 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1036 "FileDescription" "Installation de ${PRODUCT}"
VIAddVersionKey /LANG=1036 "LegalCopyright" "${PRODUCT}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\savo_vodariz.exe"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "French"

Function .onInit
    ${IfNot} ${RunningX64}
        MessageBox MB_ICONSTOP "${PRODUCT} demande une version 64 bits de Windows."
        Abort
    ${EndIf}
    SetRegView 64

    ; Installing an older version over a newer one is asked first (and refused in a silent install):
    ; the newer version may have written an offline copy the older one reads wrongly.
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "DisplayVersion"
    ${If} $0 != ""
        ${WordReplace} "$0" "+" "." "+" $1
        ${VersionCompare} "$1" "${VERSION_QUAD}" $2
        ${If} $2 == 1
            MessageBox MB_YESNO|MB_ICONEXCLAMATION|MB_DEFBUTTON2 \
                "Une version plus récente de ${PRODUCT} ($0) est installée. La remplacer par la version ${VERSION} ?" \
                /SD IDNO IDYES downgrade_accepted
            Abort
            downgrade_accepted:
        ${EndIf}
    ${EndIf}
FunctionEnd

Function un.onInit
    SetRegView 64
FunctionEnd

Section "${PRODUCT}" SectionProgram
    SectionIn RO
    ; Installed for every user of the machine: shortcuts in the common Start menu and desktop.
    SetShellVarContext all
    ; An installed version goes first, through its own uninstaller, silently (which keeps the users'
    ; offline copies): files it had and this version has not must not stay behind, unknown to the new
    ; uninstaller.
    IfFileExists "$INSTDIR\uninstall.exe" 0 nothing_installed
        ExecWait '"$INSTDIR\uninstall.exe" /S _?=$INSTDIR'
        Delete "$INSTDIR\uninstall.exe"
    nothing_installed:
    SetOutPath "$INSTDIR"
    !include "files.nsh"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    CreateDirectory "$SMPROGRAMS\${PRODUCT}"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk" "$INSTDIR\savo_vodariz.exe" "" "$INSTDIR\savo_vodariz.exe" 0
    CreateShortcut "$SMPROGRAMS\${PRODUCT}\Désinstaller ${PRODUCT}.lnk" "$INSTDIR\uninstall.exe"

    WriteRegStr HKLM "Software\${PRODUCT}" "InstallDir" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\savo_vodariz.exe,0"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Raccourci sur le bureau" SectionDesktop
    SetShellVarContext all
    CreateShortcut "$DESKTOP\${PRODUCT}.lnk" "$INSTDIR\savo_vodariz.exe" "" "$INSTDIR\savo_vodariz.exe" 0
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
    !insertmacro MUI_DESCRIPTION_TEXT ${SectionProgram} "Le programme et ce dont il a besoin."
    !insertmacro MUI_DESCRIPTION_TEXT ${SectionDesktop} "Un raccourci vers ${PRODUCT} sur le bureau."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Section "Uninstall"
    SetShellVarContext all
    !include "unfiles.nsh"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk"
    Delete "$SMPROGRAMS\${PRODUCT}\Désinstaller ${PRODUCT}.lnk"
    RMDir "$SMPROGRAMS\${PRODUCT}"
    Delete "$DESKTOP\${PRODUCT}.lnk"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    DeleteRegKey HKLM "Software\${PRODUCT}"

    ; The offline copy of a manager's figures belongs to each user; it stays unless asked (never in a
    ; silent uninstall).
    MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 \
        "Supprimer aussi la copie hors ligne de vos données (dossier savo_vodariz de vos données locales) ?" \
        /SD IDNO IDNO keep_offline_copy
        SetShellVarContext current
        Delete "$LOCALAPPDATA\savo_vodariz\savo_vodariz_store.sqlite"
        Delete "$LOCALAPPDATA\savo_vodariz\savo_vodariz_store.sqlite-journal"
        RMDir "$LOCALAPPDATA\savo_vodariz"
    keep_offline_copy:
SectionEnd
