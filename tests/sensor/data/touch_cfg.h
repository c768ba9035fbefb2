/* The touch IC's init structure as its firmware declares it, for compiling
 * generated slider configuration sources in the tests. */
#ifndef TOUCH_CFG_H
#define TOUCH_CFG_H

/* Numbering starts at 1, so a widget block left zeroed by the {0} initializer carries none of
   these types. */
typedef enum { BUTTON = 1, ONE_D_SLIDER = 2, TWO_D_SLIDER = 3, CIRCLE_SLIDER = 4 } QV_WIDGET_TYPE;

/* QV_CS0 is 0, so an unassigned entry in a zeroed pin array reads the same as a selected QV_CS0.
   The structure has no pin count beside its arrays. */
typedef enum {
    QV_CS0,
    QV_CS1,
    QV_CS2,
    QV_CS3,
    QV_CS4,
    QV_CS5,
    QV_CS6,
    QV_CS7,
    QV_CS8,
    QV_CS9,
    QV_CS10,
    QV_CS11
} QV_CS_PIN;

typedef struct
{
    QV_WIDGET_TYPE widget_type;
    QV_CS_PIN x_pad_cs_sel[12];
    QV_CS_PIN y_pad_cs_sel[12];
    unsigned int x_touch_TH;
    unsigned int y_touch_TH;
    unsigned int x_pos_calu_TH;
    unsigned int y_pos_calu_TH;
    unsigned int x_Mini_distance_TH;
    unsigned int y_Mini_distance_TH;
    unsigned int click_interval;
    unsigned int long_press_TH1;
    unsigned int long_press_TH2;
    unsigned int long_press_TH3;
} QV_WIDGET_CFG;

typedef struct
{
    unsigned int scan_period;
    QV_WIDGET_CFG widget_cfg[12];
} QV_PARRAM_INIT_CFG;

void qv_param_init(QV_PARRAM_INIT_CFG *cfg);
void qv_widget_cfg(void);

#endif
