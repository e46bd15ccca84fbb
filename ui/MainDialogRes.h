// Resource IDs of the interactive window, shared by resources/MainDialog.rc and the window.
// Its block starts at 1000; the dialogs' IDs stay below.
#pragma once

#define IDR_MAINDIALOG_MENU 1000
#define IDR_MAINDIALOG_ACCEL 1001
#define IDB_MAINDIALOG_TOOLBAR 1002 /* 16 pixels */
#define IDB_MAINDIALOG_TOOLBAR24 1003
#define IDB_MAINDIALOG_TOOLBAR32 1004

// Controls of the window.
#define IDC_MAINDIALOG_EDITOR 1010
#define IDC_MAINDIALOG_STATUSBAR 1011
#define IDC_MAINDIALOG_TOOLBAR 1012

// Menu commands, in menu order; the toolbar's buttons send the command of their item.
#define IDM_FILE_SAVEEXIT 1100
#define IDM_FILE_DISCARD 1101
#define IDM_FILE_LOAD 1102
#define IDM_FILE_SAVETO 1103
#define IDM_EDIT_UNDO 1109
#define IDM_EDIT_CUT 1110
#define IDM_EDIT_COPY 1111
#define IDM_EDIT_PASTE 1112
#define IDM_EDIT_SELECTALL 1113
#define IDM_EDIT_VORN 1114
#define IDM_EDIT_1251 1115
#define IDM_EDIT_TRANSLIT 1116
#define IDM_VIEW_TOOLBAR 1120
#define IDM_VIEW_STATUSBAR 1121
#define IDM_VIEW_WORDWRAP 1122
#define IDM_VIEW_VORN 1123
#define IDM_VIEW_1251 1124
#define IDM_TOOLS_DECODE1522 1130
#define IDM_TOOLS_QPDECODE 1131
#define IDM_TOOLS_DECODEUTF8 1132
#define IDM_TOOLS_RECOVER 1133
#define IDM_TOOLS_OPTIONS 1134
#define IDM_HELP_HOMEPAGE 1140
#define IDM_HELP_WEBHELP 1141
#define IDM_HELP_FAQ 1142
#define IDM_HELP_ABOUT 1143

// The popup menus' own IDs, so that their items can be found by menu.
#define IDM_MENU_FILE 1150
#define IDM_MENU_EDIT 1151
#define IDM_MENU_VIEW 1152
#define IDM_MENU_TOOLS 1153
#define IDM_MENU_HELP 1154
