; The setup program of the Vorn Plug-in: Vorn.dll and its help pages (a folder of their own,
; Vorn-help) into the mail client's plug-in folder, vorn.exe, the documentation and the licences
; into a program folder, and an uninstaller in the current user's "Add or remove programs". No
; administrator rights are needed.
;
; makensis -INPUTCHARSET UTF8 -DSTAGE=<folder> -DOUTFILE=<setup.exe> packaging/Vorn.nsi
; (tools/make-dist.sh). STAGE holds plugin\ (Vorn.dll, Vorn-help\), program\ and files.nsh, the
; macros that install each file.
;
; Silent: Vorn-<version>-setup.exe /S [/PLUGINS=<plug-in folder>] /D=<program folder>
; /PLUGINS takes a folder with blanks quoted either way ("/PLUGINS=C:\A B" or /PLUGINS="C:\A B");
; /D is NSIS's own: last on the line, unquoted. Without /PLUGINS the folder of an earlier
; installation, else the usual one. Exit status 2: the plug-in folder does not exist, or holds a
; Vorn.dll that is not Vorn's; nothing is installed.
;
; Only Vorn's files are written: a file already there is replaced only when the earlier
; installation's list names it, for Vorn.dll and vorn.exe when its version resource names the
; product, and for README.txt and vorn.md when an earlier installation that kept no list has its
; uninstaller beside them; any other is left as it is, and the install says which. The list of what was written
; (each file with its size and time, each folder made) is install.lst in the program folder.
;
; uninstall.exe /S [/REMOVESETTINGS] removes the files of the list that are unchanged since and the
; folders of the list that are then empty. A file that cannot be removed (Vorn.dll while the mail
; client has it loaded) stays with the uninstaller, its list and the "Add or remove programs"
; entry; a RunOnce entry of the user finishes the removal at the next logon, and the uninstaller
; says so (exit status 3 when silent). A file changed since it was installed stays, and the
; uninstaller names it: in a message, and when silent in uninstall-kept.txt in the program folder.

Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include Sections.nsh
!include TextFunc.nsh
!include WordFunc.nsh

; The version resource's is 2.0.0.46; users read 2.0.46, as the plug-in's About box writes it.
!getdllversion "${STAGE}\plugin\Vorn.dll" VornDll_
!define FILE_VERSION "${VornDll_1}.${VornDll_2}.${VornDll_3}.${VornDll_4}"
!define VERSION "${VornDll_1}.${VornDll_2}.${VornDll_4}"
!define PRODUCT "Vorn Plug-in"
!define PUBLISHER "Oru"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vorn Plug-in"
!define RUNONCE_KEY "Software\Microsoft\Windows\CurrentVersion\RunOnce"
!define SETTINGS_KEY "Software\Oru\Vorn Plug-in\2.0"
!define HELP_FOLDER "Vorn-help"
!define LIST "install.lst"
; Exit status of a silent uninstall that leaves Vorn.dll for the next logon.
!define EXIT_FINISHES_AT_LOGON 3
; What a silent uninstall names the files it kept in (UTF-16LE, a line each after the first).
!define KEPT_LIST "uninstall-kept.txt"
!include "${STAGE}\files.nsh"

Name "$(ProductName)"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Vorn"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${FILE_VERSION}"
VIFileVersion "${FILE_VERSION}"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} ${VERSION} Setup"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "LegalCopyright" "Copyright (C) 2027 the Vorn authors; MIT licence"

Var PluginDir
Var ListFile   ; the handle of the list being written
Var OldList    ; the earlier installation's list, or empty
Var OldFolder  ; the program folder of an earlier installation that kept no list, or empty
Var Skipped    ; the files left because they are not Vorn's, one a line
Var Remaining  ; how many files the uninstaller could not remove
Var UnFinishTitle
Var UnFinishText
Var Kept       ; the files the uninstaller kept because they changed since, one a line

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
!define MUI_FINISHPAGE_TEXT "$(FinishText)$Skipped"
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_UNPAGE_COMPONENTS
; The last page says whether the removal is done or waits for the next logon.
!define MUI_INSTFILESPAGE_FINISHHEADER_TEXT "$UnFinishTitle"
!define MUI_INSTFILESPAGE_FINISHHEADER_SUBTEXT "$UnFinishText"
!insertmacro MUI_UNPAGE_INSTFILES

; The page language follows the system's; English when it is neither.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Russian"

; The setup's caption and titles are built on the name: "Vorn Plug-in 2.0.46 Setup",
; «Установка модуля Vorn 2.0.46».
LangString ProductName ${LANG_ENGLISH} "${PRODUCT} ${VERSION}"
LangString ProductName ${LANG_RUSSIAN} "модуля Vorn ${VERSION}"
LangString WelcomeText ${LANG_ENGLISH} "This will install the ${PRODUCT} ${VERSION} for the Tessel mail client: translators for Russian mail in koi8-r and Windows-1251, and the vorn command.$\r$\n$\r$\nClose Tessel before you continue."
LangString WelcomeText ${LANG_RUSSIAN} "Будет установлен модуль Vorn версии ${VERSION} для Tessel: перекодировка русской почты в кодировках koi8-r и Windows-1251 и команда vorn.$\r$\n$\r$\nПеред продолжением закройте Tessel."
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
LangString ForeignDll ${LANG_ENGLISH} "The folder $\"$PluginDir$\" already holds a Vorn.dll that is not the Vorn Plug-in's. It is left as it is; choose another folder."
LangString ForeignDll ${LANG_RUSSIAN} "В папке «$PluginDir» уже есть файл Vorn.dll, который не принадлежит модулю Vorn. Он оставлен как есть; выберите другую папку."
LangString ProgramPageTitle ${LANG_ENGLISH} "Program folder"
LangString ProgramPageTitle ${LANG_RUSSIAN} "Папка программы"
LangString ProgramPageSubtitle ${LANG_ENGLISH} "Where should the vorn command and the documentation go?"
LangString ProgramPageSubtitle ${LANG_RUSSIAN} "Куда установить команду vorn и документацию?"
LangString ProgramPageText ${LANG_ENGLISH} "The vorn command (vorn.exe), the documentation and the uninstaller go into this folder. To use another folder, click Browse and select it."
LangString ProgramPageText ${LANG_RUSSIAN} "Команда vorn (vorn.exe), документация и программа удаления будут установлены в эту папку. Чтобы выбрать другую папку, нажмите кнопку «Обзор»."
LangString FinishText ${LANG_ENGLISH} "The ${PRODUCT} is installed. Start Tessel to use its translators; the vorn command is in $\"$INSTDIR$\"."
LangString FinishText ${LANG_RUSSIAN} "Модуль Vorn установлен. Запустите Tessel, чтобы пользоваться перекодировщиками; команда vorn находится в папке «$INSTDIR»."
LangString NotOurs ${LANG_ENGLISH} "Left as it is, not Vorn's:"
LangString NotOurs ${LANG_RUSSIAN} "Оставлен как есть (не принадлежит Vorn):"
LangString KeptChanged ${LANG_ENGLISH} "Kept, changed since it was installed:"
LangString KeptChanged ${LANG_RUSSIAN} "Оставлен, изменён после установки:"
LangString KeptFiles ${LANG_ENGLISH} "These files were changed since they were installed and are kept:"
LangString KeptFiles ${LANG_RUSSIAN} "Эти файлы изменены после установки и оставлены:"
LangString FileInUse ${LANG_ENGLISH} "$\"$0$\" cannot be removed; Tessel may still be running. Close Tessel and click Retry, or click Cancel to have it removed the next time you log on."
LangString FileInUse ${LANG_RUSSIAN} "Не удаётся удалить «$0»: возможно, Tessel ещё запущен. Закройте Tessel и нажмите кнопку «Повтор» или нажмите «Отмена», чтобы файл был удалён при следующем входе в систему."
LangString FinishesAtLogon ${LANG_ENGLISH} "Everything else is removed. $\"$0$\" is still in use: it will be removed the next time you log on, and the Vorn Plug-in stays in $\"Add or remove programs$\" until then."
LangString FinishesAtLogon ${LANG_RUSSIAN} "Всё остальное удалено. Файл «$0» ещё используется: он будет удалён при следующем входе в систему, а до тех пор модуль Vorn остаётся в списке «Установка и удаление программ»."
LangString UnDoneTitle ${LANG_ENGLISH} "Uninstallation Complete"
LangString UnDoneTitle ${LANG_RUSSIAN} "Удаление завершено"
LangString UnDone ${LANG_ENGLISH} "The Vorn Plug-in was removed."
LangString UnDone ${LANG_RUSSIAN} "Модуль Vorn удалён."
LangString UnAtLogonTitle ${LANG_ENGLISH} "Removal finishes at the next logon"
LangString UnAtLogonTitle ${LANG_RUSSIAN} "Удаление завершится при следующем входе в систему"
LangString UnAtLogon ${LANG_ENGLISH} "Vorn.dll is still in use; it goes the next time you log on."
LangString UnAtLogon ${LANG_RUSSIAN} "Vorn.dll ещё используется; он будет удалён при следующем входе в систему."
LangString UnFilesSection ${LANG_ENGLISH} "Program files"
LangString UnFilesSection ${LANG_RUSSIAN} "Файлы программы"
LangString UnSettingsSection ${LANG_ENGLISH} "My settings (window, headers, options)"
LangString UnSettingsSection ${LANG_RUSSIAN} "Мои настройки (окно, заголовки, параметры)"

; The value of /PLUGINS= in $PluginDir, left as it is when the option is not given. GetOptions reads
; /PLUGINS="C:\A B" and an unquoted folder, but never looks inside quotes, where the whole
; option is when it is written "/PLUGINS=C:\A B".
Function PluginsOption
  ${GetParameters} $0
  StrLen $2 $0
  StrCpy $3 0
  ${DoWhile} $3 < $2
    StrCpy $4 $0 10 $3
    ${If} $4 == '"/PLUGINS='
      IntOp $3 $3 + 10
      StrCpy $5 $3
      ${Do}
        StrCpy $4 $0 1 $5
        ${IfThen} $4 == '"' ${|} ${ExitDo} ${|}
        ${IfThen} $4 == "" ${|} ${ExitDo} ${|}
        IntOp $5 $5 + 1
      ${Loop}
      IntOp $5 $5 - $3
      StrCpy $PluginDir $0 $5 $3
      Return
    ${EndIf}
    IntOp $3 $3 + 1
  ${Loop}
  ClearErrors
  ${GetOptions} $0 "/PLUGINS=" $1
  ${IfNot} ${Errors}
    StrCpy $PluginDir $1
  ${EndIf}
FunctionEnd

; $1 = 1 when the version resource of file $0 names the product, else 0.
!macro IsVornBinary un
Function ${un}IsVornBinary
  Push $2
  Push $3
  Push $4
  Push $5
  Push $6
  Push $7
  StrCpy $1 0
  System::Call 'version::GetFileVersionInfoSizeW(w r0, *i .r3) i .r2'
  ${If} $2 > 0
    System::Alloc $2
    Pop $3
    System::Call 'version::GetFileVersionInfoW(w r0, i 0, i r2, p r3) i .r4'
    ${If} $4 <> 0
      System::Call 'version::VerQueryValueW(p r3, w "\VarFileInfo\Translation", *p .r5, *i .r6) i .r4'
      ${If} $4 <> 0
        System::Call '*$5(&i2 .r6, &i2 .r7)'
        IntFmt $6 "%04x" $6
        IntFmt $7 "%04x" $7
        System::Call 'version::VerQueryValueW(p r3, w "\StringFileInfo\$6$7\ProductName", *p .r5, *i .r6) i .r4'
        ${If} $4 <> 0
          System::Call '*$5(&w64 .r6)'
          ${If} $6 == "${PRODUCT}"
            StrCpy $1 1
          ${EndIf}
        ${EndIf}
      ${EndIf}
    ${EndIf}
    System::Free $3
  ${EndIf}
  Pop $7
  Pop $6
  Pop $5
  Pop $4
  Pop $3
  Pop $2
FunctionEnd
!macroend
!insertmacro IsVornBinary ""

; $1 = the size and last write time of file $0 as the list keeps them ("size<TAB>time"),
; empty when the file is not there.
!macro FileState un
Function ${un}FileState
  Push $2
  Push $3
  Push $4
  Push $5
  StrCpy $1 ""
  ; WIN32_FILE_ATTRIBUTE_DATA as nine DWORDs: attributes, three FILETIMEs, size high and low.
  System::Call '*(i,i,i,i,i,i,i,i,i) p .r2'
  System::Call 'kernel32::GetFileAttributesExW(w r0, i 0, p r2) i .r3'
  ${If} $3 <> 0
    System::Call '*$2(i,i,i,i,i,i .r3,i .r4,i .r5,i .r6)'
    ; Both halves of each number as unsigned hexadecimal.
    IntFmt $3 "%08X" $3
    IntFmt $4 "%08X" $4
    IntFmt $5 "%08X" $5
    IntFmt $6 "%08X" $6
    StrCpy $1 "$5$6$\t$4$3"
  ${EndIf}
  System::Free $2
  Pop $5
  Pop $4
  Pop $3
  Pop $2
FunctionEnd
!macroend
!insertmacro FileState ""
!insertmacro FileState "un."

; $1 = 1 when the earlier installation's list names file $0.
Function InOldList
  Push $2
  Push $3
  StrCpy $1 0
  ${If} $OldList != ""
    ClearErrors
    FileOpen $2 $OldList r
    ${IfNot} ${Errors}
      ${Do}
        ClearErrors
        FileReadUTF16LE $2 $3
        ${IfThen} ${Errors} ${|} ${ExitDo} ${|}
        ${WordFind} $3 "$\t" "+2" $3
        ${TrimNewLines} $3 $3
        ${If} $3 == $0
          StrCpy $1 1
          ${ExitDo}
        ${EndIf}
      ${Loop}
      FileClose $2
    ${EndIf}
  ${EndIf}
  Pop $3
  Pop $2
FunctionEnd

; Makes folder $0 with the folders above it that are missing, and lists each one made.
Function MakeFolder
  ${If} ${FileExists} "$0\*.*"
    Return
  ${EndIf}
  Push $0
  ${GetParent} $0 $0
  ${If} $0 != ""
    Call MakeFolder
  ${EndIf}
  Pop $0
  CreateDirectory $0
  FileWriteUTF16LE $ListFile "D$\t$0$\r$\n"
FunctionEnd

; Whether file $R1 may be written into folder $R0: $R2 = 1 when it is new or Vorn's (the folder
; is then made), else 0 and the file is named on the finish page.
Function PrepareFile
  StrCpy $0 "$R0\$R1"
  StrCpy $R2 1
  ${If} ${FileExists} $0
    Call InOldList
    ${If} $1 == 0
      ${If} $R1 == "Vorn.dll"
      ${OrIf} $R1 == "vorn.exe"
        Call IsVornBinary
      ${EndIf}
    ${EndIf}
    ; The texts an earlier setup without a list wrote beside its uninstaller.
    ${If} $1 == 0
    ${AndIf} $OldFolder != ""
    ${AndIf} $R0 == $OldFolder
      ${If} $R1 == "README.txt"
      ${OrIf} $R1 == "vorn.md"
        StrCpy $1 1
      ${EndIf}
    ${EndIf}
    ${If} $1 == 0
      StrCpy $R2 0
      DetailPrint "$(NotOurs) $0"
      ${If} $Skipped == ""
        StrCpy $Skipped "$\r$\n$\r$\n$(NotOurs)"
      ${EndIf}
      StrCpy $Skipped "$Skipped$\r$\n$0"
      Return
    ${EndIf}
  ${EndIf}
  StrCpy $0 $R0
  Call MakeFolder
FunctionEnd

; Lists file $R0\$R1, just written, with its size and time.
Function ListFile
  StrCpy $0 "$R0\$R1"
  Call FileState
  FileWriteUTF16LE $ListFile "F$\t$0$\t$1$\r$\n"
FunctionEnd

; Installs source as name in folder dir, unless a file there is not Vorn's (files.nsh).
!macro VornFile dir name source
  StrCpy $R0 "${dir}"
  StrCpy $R1 "${name}"
  Call PrepareFile
  ${If} $R2 == 1
    SetOutPath $R0
    File "/oname=$R1" "${source}"
    Call ListFile
  ${EndIf}
!macroend

; $1 = 0 when the plug-in folder holds a Vorn.dll of another program: installing beside it is
; impossible, and it stays.
Function CheckPluginDll
  StrCpy $0 "$PluginDir\Vorn.dll"
  StrCpy $1 1
  ${If} ${FileExists} $0
    Call InOldList
    ${If} $1 == 0
      Call IsVornBinary
    ${EndIf}
  ${EndIf}
FunctionEnd

; Copies the folders of the earlier list that are still there into the new one: made by Vorn,
; they go when it goes.
Function CarryFolders
  ${If} $OldList != ""
    FileOpen $2 $OldList r
    ${Do}
      ClearErrors
      FileReadUTF16LE $2 $3
      ${IfThen} ${Errors} ${|} ${ExitDo} ${|}
      ${TrimNewLines} $3 $3
      ${WordFind} $3 "$\t" "+1" $4
      ${WordFind} $3 "$\t" "+2" $5
      ${If} $4 == "D"
      ${AndIf} ${FileExists} "$5\*.*"
        FileWriteUTF16LE $ListFile "$3$\r$\n"
      ${EndIf}
    ${Loop}
    FileClose $2
  ${EndIf}
FunctionEnd

Function .onInit
  ReadRegStr $OldFolder HKCU "${UNINSTALL_KEY}" "InstallLocation"
  StrCpy $OldList ""
  ${If} $OldFolder != ""
    ${If} ${FileExists} "$OldFolder\${LIST}"
      StrCpy $OldList "$OldFolder\${LIST}"
      StrCpy $OldFolder ""
    ${ElseIfNot} ${FileExists} "$OldFolder\uninstall.exe"
      StrCpy $OldFolder ""
    ${EndIf}
  ${EndIf}
  StrCpy $PluginDir ""
  Call PluginsOption
  ${If} $PluginDir == ""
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
    ${IfNot} ${FileExists} "$PluginDir\*.*"
      SetErrorLevel 2
      Quit
    ${EndIf}
    Call CheckPluginDll
    ${If} $1 == 0
      SetErrorLevel 2
      Quit
    ${EndIf}
  ${EndIf}
FunctionEnd

Function PluginPageLeave
  ${IfNot} ${FileExists} "$PluginDir\*.*"
    MessageBox MB_OK|MB_ICONEXCLAMATION "$(PluginFolderMissing)"
    Abort
  ${EndIf}
  Call CheckPluginDll
  ${If} $1 == 0
    MessageBox MB_OK|MB_ICONSTOP "$(ForeignDll)"
    Abort
  ${EndIf}
FunctionEnd

Section "Install"
  ; The earlier list is read while the new one is written beside it, then takes its place.
  InitPluginsDir
  ${If} $OldList != ""
    CopyFiles /SILENT $OldList "$PLUGINSDIR\${LIST}"
    StrCpy $OldList "$PLUGINSDIR\${LIST}"
  ${EndIf}
  ; A removal left for the next logon would take this installation with it.
  DeleteRegValue HKCU "${RUNONCE_KEY}" "${PRODUCT}"
  FileOpen $ListFile "$PLUGINSDIR\${LIST}.new" w
  Call CarryFolders
  ; An earlier setup without a list removed its program folder when it was empty at the end.
  ${If} $OldFolder != ""
    FileWriteUTF16LE $ListFile "D$\t$OldFolder$\r$\n"
  ${EndIf}
  StrCpy $0 $INSTDIR
  Call MakeFolder
  !insertmacro VORN_INSTALL_PLUGIN "$PluginDir"
  !insertmacro VORN_INSTALL_PROGRAM "$INSTDIR"
  FileClose $ListFile
  Delete "$INSTDIR\${LIST}"
  CopyFiles /SILENT "$PLUGINSDIR\${LIST}.new" "$INSTDIR\${LIST}"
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
  ${GetSize} "$PluginDir\${HELP_FOLDER}" "/S=0K" $3 $1 $2
  IntOp $0 $0 + $3
  ${GetSize} "$PluginDir" "/M=Vorn.dll /S=0K /G=0" $3 $1 $2
  IntOp $0 $0 + $3
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; The list's entries are "F<TAB>path<TAB>size<TAB>time" and "D<TAB>path".
Section "!un.$(UnFilesSection)"
  SectionIn RO
  StrCpy $Remaining 0
  InitPluginsDir
  ClearErrors
  CopyFiles /SILENT "$INSTDIR\${LIST}" "$PLUGINSDIR\${LIST}"
  FileOpen $R0 "$PLUGINSDIR\${LIST}" r
  ${If} ${Errors}
    StrCpy $R0 ""
  ${EndIf}
  ; What stays is listed again, for the run at the next logon.
  FileOpen $ListFile "$INSTDIR\${LIST}" w
    StrCpy $R3 0
  ${If} $R0 != ""
    ${Do}
      ClearErrors
      FileReadUTF16LE $R0 $R1
      ${IfThen} ${Errors} ${|} ${ExitDo} ${|}
      ${TrimNewLines} $R1 $R1
      ${WordFind} $R1 "$\t" "+1" $R2
      ${WordFind} $R1 "$\t" "+2" $0
      ${If} $R2 == "D"
        FileWriteUTF16LE $ListFile "$R1$\r$\n"
        IntOp $R3 $R3 + 1
      ${ElseIf} $R2 == "F"
        ${WordFind} $R1 "$\t" "+2}" $R2
        Call un.FileState
        ${If} $1 == ""
          ; Gone already.
        ${ElseIf} $1 != $R2
          DetailPrint "$(KeptChanged) $0"
          StrCpy $Kept "$Kept$\r$\n$0"
        ${Else}
          Call un.DeleteOrAsk
          ${If} ${FileExists} $0
            FileWriteUTF16LE $ListFile "$R1$\r$\n"
            IntOp $Remaining $Remaining + 1
            StrCpy $R4 $0
          ${EndIf}
        ${EndIf}
      ${EndIf}
    ${Loop}
    FileClose $R0
  ${EndIf}
  FileClose $ListFile
  ; Nobody sees a silent run's messages: the files it kept are named beside the install.
  ${If} $Kept != ""
  ${AndIf} ${Silent}
    FileOpen $R6 "$INSTDIR\${KEPT_LIST}" w
    FileWriteUTF16LE /BOM $R6 "$(KeptFiles)$Kept$\r$\n"
    FileClose $R6
  ${EndIf}
  ${If} $Remaining == 0
    Delete "$INSTDIR\${LIST}"
    Delete "$INSTDIR\uninstall.exe"
  ${EndIf}
  ; The folders made, emptied now, deepest first: one pass for each level there can be.
  ${If} $R0 != ""
  ${AndIf} $R3 > 0
    ${For} $R5 1 $R3
      FileOpen $R0 "$PLUGINSDIR\${LIST}" r
      ${Do}
        ClearErrors
        FileReadUTF16LE $R0 $R1
        ${IfThen} ${Errors} ${|} ${ExitDo} ${|}
        ${TrimNewLines} $R1 $R1
        ${WordFind} $R1 "$\t" "+1" $R2
        ${If} $R2 == "D"
          ${WordFind} $R1 "$\t" "+2" $0
          RMDir $0
        ${EndIf}
      ${Loop}
      FileClose $R0
    ${Next}
  ${EndIf}
  ${If} $Kept != ""
    MessageBox MB_OK|MB_ICONINFORMATION "$(KeptFiles)$Kept" /SD IDOK
  ${EndIf}
  ${If} $Remaining == 0
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    DeleteRegValue HKCU "${RUNONCE_KEY}" "${PRODUCT}"
  ${Else}
    WriteRegStr HKCU "${RUNONCE_KEY}" "${PRODUCT}" '"$INSTDIR\uninstall.exe" /S'
    StrCpy $0 $R4
    StrCpy $UnFinishTitle "$(UnAtLogonTitle)"
    StrCpy $UnFinishText "$(UnAtLogon)"
    MessageBox MB_OK|MB_ICONINFORMATION "$(FinishesAtLogon)" /SD IDOK
    DetailPrint "$(FinishesAtLogon)"
    SetErrorLevel ${EXIT_FINISHES_AT_LOGON}
  ${EndIf}
SectionEnd

; Off unless chosen: the settings stay for a later installation.
Section /o "un.$(UnSettingsSection)" UnSettings
  DeleteRegKey HKCU "${SETTINGS_KEY}"
  DeleteRegKey /ifempty HKCU "Software\Oru\Vorn Plug-in"
  DeleteRegKey /ifempty HKCU "Software\Oru"
SectionEnd

; Deletes file $0, asking to close the mail client while it holds the file; silent, it is left.
Function un.DeleteOrAsk
  retry:
    ClearErrors
    Delete $0
    ${If} ${Errors}
    ${AndIf} ${FileExists} $0
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(FileInUse)" /SD IDCANCEL IDRETRY retry
    ${EndIf}
FunctionEnd

Function un.onInit
  StrCpy $UnFinishTitle "$(UnDoneTitle)"
  StrCpy $UnFinishText "$(UnDone)"
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/REMOVESETTINGS" $1
  ${IfNot} ${Errors}
    SectionSetFlags ${UnSettings} ${SF_SELECTED}
  ${EndIf}
FunctionEnd
