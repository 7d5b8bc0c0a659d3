# SPDX-License-Identifier: GPL-2.0-or-later
# The Windows installer, packed by tools/windows/make-installer.sh from its staged folder (the
# current one): the programs and launchers into Program Files\Nibblot 2, the data set into its
# data folder, Start-menu entries for the game and the editor, an entry in Add/Remove Programs
# and an uninstaller that removes what was installed, file by file, and leaves the player's
# %APPDATA%\nibblot2 alone. VERSION, SIZE_KB, LISTS (the folder of the file lists) and OUTFILE
# come from the script.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!define KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Nibblot2"
!define MENU "$SMPROGRAMS\Nibblot 2"

Name "Nibblot 2"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Nibblot 2"
Icon "${LISTS}/nibblot2.ico"
UninstallIcon "${LISTS}/nibblot2.ico"
LicenseData "licences/Nibblot2-LICENSE.txt"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "Nibblot 2"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "Nibblot 2 installer"
VIAddVersionKey "LegalCopyright" "GNU General Public License, version 2 or later"

Page license
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section
  SetShellVarContext all
  !include "${LISTS}/install.nsh"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateDirectory "${MENU}"
  CreateShortcut "${MENU}\Nibblot 2.lnk" "$INSTDIR\nibblot2.exe" "" "$INSTDIR\nibblot2.exe" 0
  CreateShortcut "${MENU}\Nibblot 2 Level Editor.lnk" "$INSTDIR\nibblot2-editor.exe" "" \
    "$INSTDIR\nibblot2-editor.exe" 0
  CreateShortcut "${MENU}\Nibblot 2 Guide.lnk" "$INSTDIR\NIBBLOT.txt"
  WriteRegStr HKLM "${KEY}" "DisplayName" "Nibblot 2"
  WriteRegStr HKLM "${KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${KEY}" "DisplayIcon" "$INSTDIR\nibblot2.exe"
  WriteRegStr HKLM "${KEY}" "Publisher" "Nibblot 2 developers"
  WriteRegStr HKLM "${KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${KEY}" "NoRepair" 1
  WriteRegDWORD HKLM "${KEY}" "EstimatedSize" ${SIZE_KB}
SectionEnd

# Only what the installer put there: a file the player left in the folder keeps it, and the
# player's own folder under %APPDATA% is never touched.
Section "Uninstall"
  SetShellVarContext all
  !include "${LISTS}/uninstall.nsh"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "${MENU}\Nibblot 2.lnk"
  Delete "${MENU}\Nibblot 2 Level Editor.lnk"
  Delete "${MENU}\Nibblot 2 Guide.lnk"
  RMDir "${MENU}"
  DeleteRegKey HKLM "${KEY}"
SectionEnd
