; SPDX-License-Identifier: GPL-3.0-or-later
; The Windows installer of Solvane, made by scripts/windows-build.sh:
;   makensis -DVERSION=1.0 -DSTAGE=<installed files> -DOUTFILE=<setup.exe> solvane.nsi
; It installs for every account of the computer (Program Files, the common
; Start menu), and runs without a question with /S. Uninstalling leaves what
; the programs wrote: C:\Ardenza and each account's history.
Target amd64-unicode
!include "MUI2.nsh"
!include "x64.nsh"

!define PRODUCT "Solvane"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Solvane"
!define EXERCISE_LINK "$SMPROGRAMS\Construction de gammes.lnk"
!define PROGRESS_LINK "$SMPROGRAMS\Progrès en gammes.lnk"

Name "Construction de gammes"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
SetCompressor /SOLID lzma

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=1036 "ProductName" "Construction de gammes"
VIAddVersionKey /LANG=1036 "FileDescription" "Installation de Construction de gammes"
VIAddVersionKey /LANG=1036 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1036 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1036 "LegalCopyright" "© 2026 Solvane, GPL 3 ou ultérieure"

!define MUI_ICON "${STAGE}\solvane.ico"
!define MUI_UNICON "${STAGE}\solvane.ico"
; The GPL grants rights and asks for no consent: its page is read, then passed
; with the Next button rather than accepted.
!define MUI_LICENSEPAGE_TEXT_BOTTOM "Construction de gammes est un logiciel libre : cette licence vous permet de l'utiliser, de le copier et de le modifier. Les licences des autres parties installées sont dans le dossier « licences »."
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "French"

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP "Construction de gammes demande une version 64 bits de Windows." /SD IDOK
    Abort
  ${EndIf}
  SetRegView 64
FunctionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section "Construction de gammes"
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File /r "${STAGE}\*.*"
  WriteUninstaller "$INSTDIR\Désinstaller.exe"
  CreateShortcut "${EXERCISE_LINK}" "$INSTDIR\bin\solvane.exe" "" "$INSTDIR\bin\solvane.exe" 0
  CreateShortcut "${PROGRESS_LINK}" "$INSTDIR\bin\solvane-progres.exe" "" "$INSTDIR\bin\solvane-progres.exe" 0
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Construction de gammes"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Solvane"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\bin\solvane.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Désinstaller.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Désinstaller.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  Delete "${EXERCISE_LINK}"
  Delete "${PROGRESS_LINK}"
  RMDir /r "$INSTDIR\bin"
  RMDir /r "$INSTDIR\lib"
  RMDir /r "$INSTDIR\share"
  RMDir /r "$INSTDIR\plugins"
  RMDir /r "$INSTDIR\translations"
  RMDir /r "$INSTDIR\licences"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\solvane.ico"
  Delete "$INSTDIR\Désinstaller.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
