/* Object indexes of data/images.dat */
#define IMG_BLANK                        0        /* BMP  */
#define IMG_MENU                         1        /* BMP  */
#define IMG_PANEL1                       2        /* BMP  */
#define IMG_PANEL2                       3        /* BMP  */
#define IMG_TITLE_LOGO                   4        /* BMP  */
#define IMG_COUNT                        5
