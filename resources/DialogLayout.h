// Layout values shared by every dialog template, in dialog units.
#pragma once

#define VORN_MARGIN 7 /* from the dialog's edge to its controls */
#define VORN_GAP 4    /* between neighbouring buttons */
#define VORN_BUTTON_W 50
#define VORN_BUTTON_H 14
#define VORN_CHECK_H 10 /* a check box or a radio button */
#define VORN_LABEL_H 8
#define VORN_EDIT_H 14
