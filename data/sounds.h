/* Object indexes of data/sounds.dat */
#define SND_CRUMP                        0        /* SAMP: a shot came down or struck the wall */
#define SND_DESTROY                      1        /* SAMP: a cannon was destroyed */
#define SND_FIRE                         2        /* SAMP: firing */
#define SND_GEARS                        3        /* SAMP: adjust whirr while aiming */
#define SND_HOVER                        4        /* SAMP: menu hover */
#define SND_COUNT                        5
