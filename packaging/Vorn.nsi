; The setup program of the Vorn Plug-in: Vorn.dll and its help pages into the mail client's
; plug-in folder, vorn.exe and the documentation into a program folder, and an uninstaller in
; the current user's "Add or remove programs". No administrator rights are needed.
;
; makensis -INPUTCHARSET UTF8 -DSTAGE=<folder> -DOUTFILE=<setup.exe> packaging/Vorn.nsi
; (tools/make-dist.sh). STAGE holds plugin\ (Vorn.dll, help\), program\ and files.nsh, the list
; of the help pages for the uninstaller.
;
; Silent: Vorn-<version>-setup.exe /S [/PLUGINS=<plug-in folder>] /D=<program folder>
; (/D last, unquoted). Without /PLUGINS the folder of an earlier installation, else the usual
; one; a plug-in folder that does not exist ends the silent run with exit code 2.
; uninstall.exe /S [/REMOVESETTINGS]

Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include Sections.nsh

; The version shown is the one the DLL carries in its version resource.
!getdllversion "${STAGE}\plugin\Vorn.dll" VornDll_
!define VERSION "${VornDll_1}.${VornDll_2}.${VornDll_3}.${VornDll_4}"
!define PRODUCT "Vorn Plug-in"
!define PUBLISHER "Oru"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vorn Plug-in"
!define SETTINGS_KEY "Software\Oru\Vorn Plug-in\2.0"
!include "${STAGE}\files.nsh"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Vorn"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}"
VIFileVersion "${VERSION}"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} ${VERSION} Setup"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "LegalCopyright" "Copyright (C) ${PUBLISHER}"

Var PluginDir

!define MUI_ICON "${STAGE}\MAINICON.ico"
!define MUI_UNICON "${STAGE}\MAINICON.ico"
!define MUI_ABORTWARNING

!define MUI_WELCOMEPAGE_TEXT "$(WelcomeText)"
!insertmacro MUI_PAGE_WELCOME

; The plug-in folder: the mail client's, which must exist already.
!define MUI_PAGE_HEADER_TEXT "$(PluginPageTitle)"
!define MUI_PAGE_HEADER_SUBTEXT "$(PluginPageSubtitle)"
!define MUI_DIRECTORYPAGE_TEXT_TOP "$(PluginPageText)"
!define MUI_DIRECTORYPAGE_TEXT_DESTINATION "$(PluginPageFolder)"
!define MUI_DIRECTORYPAGE_VARIABLE $PluginDir
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE PluginPageLeave
!insertmacro MUI_PAGE_DIRECTORY

!define MUI_PAGE_HEADER_TEXT "$(ProgramPageTitle)"
!define MUI_PAGE_HEADER_SUBTEXT "$(ProgramPageSubtitle)"
!define MUI_DIRECTORYPAGE_TEXT_TOP "$(ProgramPageText)"
!insertmacro MUI_PAGE_DIRECTORY

!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TEXT "$(FinishText)"
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES

; The page language follows the system's; English when it is neither.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Russian"

LangString WelcomeText ${LANG_ENGLISH} "This will install the ${PRODUCT} ${VERSION} (the version of Vorn.dll) for the Tessel mail client: translators for Russian mail in koi8-r and Windows-1251, and the vorn command.$\r$\n$\r$\nClose Tessel before you continue."
LangString WelcomeText ${LANG_RUSSIAN} "Программа установит ${PRODUCT} версии ${VERSION} (версия Vorn.dll) для почтового клиента Tessel: перекодировщики русской почты в koi8-r и Windows-1251 и команду vorn.$\r$\n$\r$\nПеред продолжением закройте Tessel."
LangString PluginPageTitle ${LANG_ENGLISH} "Plug-in folder"
LangString PluginPageTitle ${LANG_RUSSIAN} "Папка модулей"
LangString PluginPageSubtitle ${LANG_ENGLISH} "Where does Tessel keep its plug-ins?"
LangString PluginPageSubtitle ${LANG_RUSSIAN} "Где Tessel хранит подключаемые модули?"
LangString PluginPageText ${LANG_ENGLISH} "Vorn.dll and its help pages go into the plug-in folder of Tessel, where Tessel loads them when it starts. To use another folder, click Browse and select it."
LangString PluginPageText ${LANG_RUSSIAN} "Vorn.dll и страницы справки будут помещены в папку подключаемых модулей Tessel, откуда Tessel загружает их при запуске. Чтобы выбрать другую папку, нажмите кнопку «Обзор»."
LangString PluginPageFolder ${LANG_ENGLISH} "Tessel's plug-in folder"
LangString PluginPageFolder ${LANG_RUSSIAN} "Папка модулей Tessel"
LangString PluginFolderMissing ${LANG_ENGLISH} "The folder $\"$PluginDir$\" does not exist. Select the plug-in folder of your Tessel installation."
LangString PluginFolderMissing ${LANG_RUSSIAN} "Папка «$PluginDir» не существует. Выберите папку подключаемых модулей установленного Tessel."
LangString ProgramPageTitle ${LANG_ENGLISH} "Program folder"
LangString ProgramPageTitle ${LANG_RUSSIAN} "Папка программы"
LangString ProgramPageSubtitle ${LANG_ENGLISH} "Where should the vorn command and the documentation go?"
LangString ProgramPageSubtitle ${LANG_RUSSIAN} "Куда установить команду vorn и документацию?"
LangString ProgramPageText ${LANG_ENGLISH} "The vorn command (vorn.exe), the documentation and the uninstaller go into this folder. To use another folder, click Browse and select it."
LangString ProgramPageText ${LANG_RUSSIAN} "Команда vorn (vorn.exe), документация и программа удаления будут установлены в эту папку. Чтобы выбрать другую папку, нажмите кнопку «Обзор»."
LangString FinishText ${LANG_ENGLISH} "The ${PRODUCT} is installed. Start Tessel to use its translators; the vorn command is in $\"$INSTDIR$\"."
LangString FinishText ${LANG_RUSSIAN} "${PRODUCT} установлен. Запустите Tessel, чтобы пользоваться перекодировщиками; команда vorn находится в папке «$INSTDIR»."
LangString FileInUse ${LANG_ENGLISH} "$\"$0$\" cannot be removed; Tessel may still be running. Close Tessel and click Retry."
LangString FileInUse ${LANG_RUSSIAN} "Не удаётся удалить «$0»: возможно, Tessel ещё запущен. Закройте Tessel и нажмите кнопку «Повтор»."
LangString UnFilesSection ${LANG_ENGLISH} "Program files"
LangString UnFilesSection ${LANG_RUSSIAN} "Файлы программы"
LangString UnSettingsSection ${LANG_ENGLISH} "My settings (window, headers, options)"
LangString UnSettingsSection ${LANG_RUSSIAN} "Мои настройки (окно, заголовки, параметры)"

Function .onInit
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/PLUGINS=" $1
  ${IfNot} ${Errors}
    StrCpy $PluginDir $1
  ${Else}
    ReadRegStr $PluginDir HKCU "${UNINSTALL_KEY}" "PluginFolder"
  ${EndIf}
  ${If} $PluginDir == ""
    ; Tessel's own folder when it is installed there, else the user's.
    StrCpy $PluginDir "$APPDATA\Tessel\Plugins"
    ${IfNot} ${FileExists} "$PluginDir\*.*"
    ${AndIf} ${FileExists} "$PROGRAMFILES\Tessel\Plugins\*.*"
      StrCpy $PluginDir "$PROGRAMFILES\Tessel\Plugins"
    ${EndIf}
  ${EndIf}
  ${If} ${Silent}
  ${AndIfNot} ${FileExists} "$PluginDir\*.*"
    SetErrorLevel 2
    Quit
  ${EndIf}
FunctionEnd

Function PluginPageLeave
  ${IfNot} ${FileExists} "$PluginDir\*.*"
    MessageBox MB_OK|MB_ICONEXCLAMATION "$(PluginFolderMissing)"
    Abort
  ${EndIf}
FunctionEnd

; Deletes file $0, asking to close the mail client while it holds the file.
!macro DeleteOrAsk un
Function ${un}DeleteOrAsk
  retry:
    ClearErrors
    Delete $0
    ${If} ${Errors}
    ${AndIf} ${FileExists} $0
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(FileInUse)" /SD IDCANCEL IDRETRY retry
    ${EndIf}
FunctionEnd
!macroend
!insertmacro DeleteOrAsk "un."

Section "Install"
  SetOutPath $PluginDir
  File "${STAGE}\plugin\Vorn.dll"
  SetOutPath "$PluginDir\help"
  File /r "${STAGE}\plugin\help\*.*"
  SetOutPath $INSTDIR
  File "${STAGE}\program\*.*"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$PluginDir\Vorn.dll,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "PluginFolder" "$PluginDir"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  ${GetSize} "$PluginDir\help" "/S=0K" $3 $1 $2
  IntOp $0 $0 + $3
  ${GetSize} "$PluginDir" "/M=Vorn.dll /S=0K /G=0" $3 $1 $2
  IntOp $0 $0 + $3
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "!un.$(UnFilesSection)"
  SectionIn RO
  ${If} $PluginDir != ""
    StrCpy $0 "$PluginDir\Vorn.dll"
    Call un.DeleteOrAsk
    !insertmacro VORN_DELETE_HELP_PAGES "$PluginDir\help"
    RMDir "$PluginDir\help"
  ${EndIf}
  !insertmacro VORN_DELETE_PROGRAM_FILES "$INSTDIR"
  Delete "$INSTDIR\uninstall.exe"
  RMDir $INSTDIR
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd

; Off unless chosen: the settings stay for a later installation.
Section /o "un.$(UnSettingsSection)" UnSettings
  DeleteRegKey HKCU "${SETTINGS_KEY}"
  DeleteRegKey /ifempty HKCU "Software\Oru\Vorn Plug-in"
  DeleteRegKey /ifempty HKCU "Software\Oru"
SectionEnd

Function un.onInit
  ReadRegStr $PluginDir HKCU "${UNINSTALL_KEY}" "PluginFolder"
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/REMOVESETTINGS" $1
  ${IfNot} ${Errors}
    SectionSetFlags ${UnSettings} ${SF_SELECTED}
  ${EndIf}
FunctionEnd
