// IDs of the texts the windows show from code, shared by resources/Strings.rc (English),
// resources/Strings_ru.rc (Russian) and the windows. The interactive window's hints are the
// strings with the IDs of their commands (ui/MainDialogRes.h); these start at 2000.
#pragma once

#define IDS_MAINDIALOG_CAPTION 2000
#define IDS_TEXT_FILES_FILTER 2001 /* "|" between the parts of the file dialogs' filter */
#define IDS_CANNOT_OPEN_FILE 2002
#define IDS_CANNOT_READ_FILE 2003
#define IDS_CANNOT_SAVE_FILE 2004
#define IDS_TOOLBAR_CAPTION 2006
#define IDS_HELP_FOLDER 2007 /* the help pages' subfolder of the language, or empty */
#define IDS_STATUS_UTF8 2005 /* the status bar's second panel for a text in UTF-8 */
#define IDS_NO_UTF8 2008
#define IDS_UTF8_FOUND 2009 /* "%1": the Russian letters found in UTF-8 */

#define IDS_OPTIONS_PAGE_MAIN 2010
#define IDS_OPTIONS_PAGE_ADVANCED 2011
#define IDS_OPTIONS_PAGE_HEADERS 2012
#define IDS_HEADER_COLUMN 2013
#define IDS_VALUE_COLUMN 2014
#define IDS_NEW_HEADER_HINT 2015
#define IDS_EDIT_HEADER_HINT 2016
#define IDS_DELETE_HEADER_HINT 2017
#define IDS_RESTART_NEEDED 2018
#define IDS_HEADER_NOT_SENT 2019 /* under the list, when a row is marked */

#define IDS_PRODUCT 2020
#define IDS_CLOSE 2021
#define IDS_COPYRIGHT 2022
#define IDS_PROP_FAILED 2023
#define IDS_OPTIONS_FAILED 2024
#define IDS_WINDOW_FAILED 2025
#define IDS_SYSTEM_REFUSED 2026
#define IDS_UNKNOWN_ERROR 2027

// The analysis dialog's rows, readings 0 to 3.
#define IDS_READING_VORN 2030
#define IDS_READING_WIN1251 2031
#define IDS_READING_WIN2KOI_KOI 2032
#define IDS_READING_KOI2WIN_WIN 2033

// The font's words in Options: its style, the face in use, the names of the character sets.
#define IDS_FONT_IN_USE 2195 /* "%1": the face the editor shows the font in */
#define IDS_FONT_BOLD 2196
#define IDS_FONT_ITALIC 2197
#define IDS_FONT_BOLD_ITALIC 2198
#define IDS_CHARSET_OTHER 2199 /* "%1": the number of a set without a name */
#define IDS_CHARSET_BASE 2200  /* plus a character set's number (0 to 255): its name */

// The About box's credits, a rich-text document (resources/Credits.rtf, Credits_ru.rtf).
#define IDR_ABOUT_CREDITS 2100
