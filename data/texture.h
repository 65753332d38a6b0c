/* Object indexes of data/texture.dat */
#define TEX_GROUND                       0        /* BMP  */
#define TEX_WALL                         1        /* BMP  */
#define TEX_COUNT                        2
