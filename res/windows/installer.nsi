; The Windows installer: a 64-bit program under Program Files, a Start-menu entry, an uninstaller
; registered with Add/Remove Programs. /S installs or uninstalls without a question; /D=<folder>
; (last on the command line) installs elsewhere.
;
; A running copy of the program holds its files open: neither the installer nor the uninstaller
; changes anything while one runs or while an installed file is in use. They ask the user to close
; it (Retry / Cancel); with /S they end at once with status 2. The uninstaller keeps its entry in
; Add/Remove Programs (and itself) as long as a file it installed is still there, so an uninstall
; that could not finish can be run again from there.
;
; Exit status: 0 done; 1 cancelled by the user; 2 nothing changed because the program runs or a
; file is in use; 3 the uninstaller could not remove every file (its entry stays). The registered
; uninstaller, as every NSIS uninstaller, first copies itself to the temporary folder and returns
; 0 once that copy runs; "uninstall.exe /S _?=<install folder>" runs it in place and returns the
; uninstall's own status (the folder then keeps uninstall.exe).
;
; scripts/package-windows runs it with four definitions:
;   SETTINGS  the build's installer-settings.nsh (version, product page, license text, icon, the
;             name of the program's single-instance block)
;   FILES     the generated list of what the build's install rules installed: the macros
;             InstallFiles, UninstallFiles and ForEachInstalledFile, QUORVEX_PROGRAM (the program
;             the Start menu starts) and QUORVEX_SIZE_KB
;   WIZARD    the picture of the first and last pages (164 x 314, 24-bit BMP)
;   OUTFILE   the installer to write
Unicode true
Target amd64-unicode
!include "${SETTINGS}"
!include "${FILES}"
!include "MUI2.nsh"
!include "LogicLib.nsh"

!define PRODUCT "Quorvex"
!define PUBLISHER "The Quorvex team"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define UNINSTALLER "uninstall.exe"

Name "${PRODUCT} ${QUORVEX_VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
; A new version goes where the last one was installed.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
ManifestDPIAware true
ShowInstDetails nevershow
ShowUninstDetails nevershow
; A file that cannot be replaced stops the installation (Retry / Abort): skipping it would leave
; an old file beside new ones.
AllowSkipFiles off
BrandingText "${PRODUCT} ${QUORVEX_VERSION}"

VIProductVersion "${QUORVEX_VERSION}"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${QUORVEX_VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${QUORVEX_VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} setup"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${PUBLISHER}"

!define MUI_ICON "${QUORVEX_ICON}"
!define MUI_UNICON "${QUORVEX_ICON}"
!define MUI_WELCOMEFINISHPAGE_BITMAP "${WIZARD}"
!define MUI_ABORTWARNING
!define MUI_UNABORTWARNING

!insertmacro MUI_PAGE_LICENSE "${QUORVEX_LICENSE}"
!define MUI_PAGE_CUSTOMFUNCTION_SHOW DirectoryShow
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\${QUORVEX_PROGRAM}"
!define MUI_FINISHPAGE_RUN_TEXT "Run ${PRODUCT}"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

!define FILE_MAP_READ 4
!define GENERIC_WRITE 0x40000000
!define FILE_SHARE_ALL 7
!define OPEN_EXISTING 3

; Per installed file (ForEachInstalledFile): appends the file to $R1 when it exists and cannot be
; opened for writing, which is what a running program does to its own file, and what stops both
; replacing and deleting it.
!macro AddIfInUse PATH
  ${If} ${FileExists} "${PATH}"
    System::Call 'kernel32::CreateFileW(w "${PATH}", i ${GENERIC_WRITE}, i ${FILE_SHARE_ALL}, p 0, i ${OPEN_EXISTING}, i 0, p 0) p .r0 ?e'
    Pop $1
    ${If} $0 == -1
    ${OrIf} $0 == 18446744073709551615
      ; A file that went in the meantime (2, 3) is in nobody's way.
      ${If} $1 != 2
      ${AndIf} $1 != 3
        StrCpy $R1 "$R1$\r$\n    ${PATH}"
      ${EndIf}
    ${Else}
      System::Call 'kernel32::CloseHandle(p r0)'
    ${EndIf}
  ${EndIf}
!macroend

; Per installed file: appends the file to $R1 when it is still there.
!macro AddIfPresent PATH
  ${If} ${FileExists} "${PATH}"
    StrCpy $R1 "$R1$\r$\n    ${PATH}"
  ${EndIf}
!macroend

; What stands in the way of changing the installation: $R0 gets the question for the user, or ""
; when nothing does. The program's single-instance block exists exactly while a copy runs.
!macro DefineInUse UN WHAT
Function ${UN}InUse
  Push $0
  Push $1
  Push $R1
  StrCpy $R0 ""
  System::Call 'kernel32::OpenFileMappingW(i ${FILE_MAP_READ}, i 0, w "${QUORVEX_INSTANCE_NAME}") p .r0'
  ${If} $0 != 0
    System::Call 'kernel32::CloseHandle(p r0)'
    StrCpy $R0 "${PRODUCT} is running. Close it, then click Retry.$\r$\n$\r$\nCancel ends ${WHAT} without changing anything."
  ${Else}
    StrCpy $R1 ""
    !insertmacro ForEachInstalledFile AddIfInUse
    ${If} $R1 != ""
      StrCpy $R0 "These files of ${PRODUCT} are in use:$\r$\n$R1$\r$\n$\r$\nClose the programs that use them, then click Retry.$\r$\n$\r$\nCancel ends ${WHAT} without changing anything."
    ${EndIf}
  ${EndIf}
  Pop $R1
  Pop $1
  Pop $0
FunctionEnd

; Asks until nothing is in the way: $R9 is 1 then, 0 when the user chose Cancel (always with /S).
Function ${UN}WaitUntilFree
  Push $R0
  ask:
    Call ${UN}InUse
    StrCmp $R0 "" free
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$R0" /SD IDCANCEL IDRETRY ask
    StrCpy $R9 0
    Goto done
  free:
    StrCpy $R9 1
  done:
  Pop $R0
FunctionEnd
!macroend
!insertmacro DefineInUse "" "the setup"
!insertmacro DefineInUse "un." "the uninstall"

; The folder without trailing separators, which every path built from it would double
; ("...\Quorvex\\quorvex.exe"): a /D= folder may come with one, and the folder that the
; uninstaller's copy in the temporary folder is handed always does. A drive's root keeps its own.
!macro DefineTrimInstallFolder UN
Function ${UN}TrimInstallFolder
  Push $0
  Push $1
  ${Do}
    StrCpy $0 "$INSTDIR" "" -1
    StrLen $1 "$INSTDIR"
    ${If} $0 != "\"
    ${OrIf} $1 <= 3
      ${Break}
    ${EndIf}
    StrCpy $INSTDIR "$INSTDIR" -1
  ${Loop}
  Pop $1
  Pop $0
FunctionEnd
!macroend
!insertmacro DefineTrimInstallFolder ""
!insertmacro DefineTrimInstallFolder "un."

; The directory page shows the folder of the last installation (read from the uninstall entry)
; with a separator added at its end; it is shown as the installation will use it instead.
Function DirectoryShow
  Call TrimInstallFolder
  FindWindow $0 "#32770" "" $HWNDPARENT
  GetDlgItem $0 $0 1019
  SendMessage $0 ${WM_SETTEXT} 0 "STR:$INSTDIR"
FunctionEnd

; Program Files and the machine's registry: the entry is for every user of the computer.
Function .onInit
  SetShellVarContext all
  Call TrimInstallFolder
  Call WaitUntilFree
  ${If} $R9 == 0
    SetErrorLevel 2
    Quit
  ${EndIf}
FunctionEnd

Function un.onInit
  SetShellVarContext all
  Call un.TrimInstallFolder
  Call un.WaitUntilFree
  ${If} $R9 == 0
    SetErrorLevel 2
    Quit
  ${EndIf}
FunctionEnd

Section "${PRODUCT}"
  ; Again at the last moment: the program may have been started, or another folder chosen, since.
  Call WaitUntilFree
  ${If} $R9 == 0
    SetErrorLevel 2
    Abort "${PRODUCT} is in use: nothing was changed."
  ${EndIf}
  SetOutPath "$INSTDIR"
  !insertmacro InstallFiles
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  SetOutPath "$INSTDIR"
  CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${QUORVEX_PROGRAM}" "" "$INSTDIR\${QUORVEX_PROGRAM}" 0

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${QUORVEX_VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "URLInfoAbout" "${QUORVEX_PRODUCT_URL}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${QUORVEX_PROGRAM},0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" "$\"$INSTDIR\${UNINSTALLER}$\""
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" "$\"$INSTDIR\${UNINSTALLER}$\" /S"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" ${QUORVEX_SIZE_KB}
SectionEnd

; Removes what the installer put there and nothing else: a file the user added keeps its folder.
; The uninstaller, its entry and the Start-menu entry go last and only when every installed file
; has gone, so that the entry's absence means the uninstaller has finished, and a file that could
; not be removed can still be removed from Add/Remove Programs.
Section "Uninstall"
  Call un.WaitUntilFree
  ${If} $R9 == 0
    SetErrorLevel 2
    Abort "${PRODUCT} is in use: nothing was changed."
  ${EndIf}
  !insertmacro UninstallFiles
  StrCpy $R1 ""
  !insertmacro ForEachInstalledFile AddIfPresent
  ${If} $R1 != ""
    SetErrorLevel 3
    MessageBox MB_OK|MB_ICONSTOP "These files of ${PRODUCT} could not be removed:$\r$\n$R1$\r$\n$\r$\n${PRODUCT} stays in the list of installed programs: close what uses these files and uninstall it again." /SD IDOK
    Abort "Some files could not be removed."
  ${EndIf}
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
