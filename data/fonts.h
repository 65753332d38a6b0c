/* Object indexes of data/fonts.dat */
#define FNT_MENU_SMALL                   0        /* FONT */
#define FNT_PANEL_DIGITS                 1        /* FONT */
#define FNT_RESULT_LARGE                 2        /* FONT */
#define FNT_SETTING_LABEL                3        /* FONT */
#define FNT_COUNT                        4
