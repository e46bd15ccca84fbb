// Resource IDs of the plug-in's dialogs, shared by resources/Dialogs.rc and the dialog classes.
// Each dialog has its own block of 100; everything here stays below 1000 (the main window's
// resources start there).
#pragma once

// The DLL's own common-controls 6 manifest (the resource ID a DLL's manifest takes).
#define IDR_VORN_MANIFEST 2

// Pictures of the custom-header buttons.
#define IDI_HEADER_NEW 20
#define IDI_HEADER_EDIT 21
#define IDI_HEADER_DELETE 22

// Message content-type (TfrmProp)
#define IDD_PROP 100
#define IDC_PROP_ENCODING 101
#define IDC_PROP_KOI 102
#define IDC_PROP_WIN 103
#define IDC_PROP_DISABLE 104

// Custom header (TfrmHeaderEditor)
#define IDD_HEADER_EDITOR 200
#define IDC_HEADER_LABEL 201
#define IDC_HEADER_EDIT 202
#define IDC_VALUE_LABEL 203
#define IDC_VALUE_EDIT 204

// Options (TfrmOptions) and its three pages
#define IDD_OPTIONS 300
#define IDC_OPTIONS_PAGES 301
#define IDD_OPTIONS_MAIN 310
#define IDC_FONT_LABEL 311
#define IDC_FONT_BUTTON 312
#define IDC_COLOR_LABEL 313
#define IDC_COLOR_BUTTON 314
#define IDC_DEFAULT_STATE 315
#define IDC_TOOLBAR 316
#define IDC_STATUSBAR 317
#define IDC_MAXIMIZED 318
#define IDC_WORD_WRAP 319
#define IDC_FONT_IN_USE 320
#define IDD_OPTIONS_ADVANCED 330
#define IDC_AUTO_DECODE 331
#define IDC_ANALYZE_OPEN 332
#define IDC_ANALYZE_SEND 333
#define IDC_ENABLE_HC 334
#define IDC_DEFAULT_CHARSET 335
#define IDC_DEFAULT_KOI 336
#define IDC_DEFAULT_WIN 337
#define IDD_OPTIONS_HEADERS 350
#define IDC_HEADER_LIST 351
#define IDC_NEW_HEADER 352
#define IDC_EDIT_HEADER 353
#define IDC_DELETE_HEADER 354
#define IDC_DISABLE_CH 355
#define IDC_HEADER_NOTE 356

// Charset analyzing results (TfrmAnalyzeInfo)
#define IDD_ANALYZE_INFO 400
#define IDC_PROBABILITIES 401
#define IDC_LBL_VORN 402
#define IDC_LBL_WIN1251 403
#define IDC_LBL_WIN2KOI_KOI 404
#define IDC_LBL_KOI2WIN_WIN 405
#define IDC_G_VORN 406
#define IDC_G_WIN1251 407
#define IDC_Q_WIN2KOI_KOI 408
#define IDC_Q_KOI2WIN_WIN 409

// About (TfrmAbout)
#define IDD_ABOUT 500
#define IDC_ABOUT_LOGO 501
#define IDC_ABOUT_TITLE 502
#define IDC_ABOUT_VERSION 503
#define IDC_ABOUT_COPYRIGHT 504
#define IDC_ABOUT_CREDITS_BUTTON 505
#define IDC_ABOUT_TOP_LINE 506
#define IDC_ABOUT_CREDITS 507

// Class names of our own controls, for the templates.
#define VORN_GAUGE_CLASS "VornGauge"
#define VORN_ENH_LABEL_CLASS "VornEnhLabel"
#define VORN_FIX_IMAGE_CLASS "VornFixImage"
