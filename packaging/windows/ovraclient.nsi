; The setup program of the OVRA client for Windows (NSIS). scripts/windows-package
; passes VERSION, STAGE (the folder to install) and OUTFILE.
; A 64-bit setup program for 64-bit programs.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
!include "MUI2.nsh"

Name "OVRA client ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\OVRA client"
InstallDirRegKey HKLM "Software\OVRA client" "InstallDir"
BrandingText "OVRA client ${VERSION}"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\OVRA client"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
  SetRegView 64
FunctionEnd

Section "OVRA client" main
  SectionIn RO
  SetShellVarContext all
  ; An upgrade replaces the programs; the users' databases and settings are
  ; in their own folders and are not touched.
  SetOutPath "$INSTDIR"
  File /r "${STAGE}\*.*"
  WriteRegStr HKLM "Software\OVRA client" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "Software\OVRA client" "Version" "${VERSION}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateDirectory "$SMPROGRAMS\OVRA client"
  CreateShortCut "$SMPROGRAMS\OVRA client\OVRA client.lnk" "$INSTDIR\ovraclient.exe"
  CreateShortCut "$SMPROGRAMS\OVRA client\Uninstall OVRA client.lnk" "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "OVRA client"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "OVRA client developers"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\ovraclient.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

; Removes what the setup program put there, by name: the users' databases,
; settings and exchange folders (in their own AppData folders) stay.
Section "Uninstall"
  SetShellVarContext all
  !include "${FILELIST}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\OVRA client\OVRA client.lnk"
  Delete "$SMPROGRAMS\OVRA client\Uninstall OVRA client.lnk"
  RMDir "$SMPROGRAMS\OVRA client"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "Software\OVRA client"
SectionEnd
