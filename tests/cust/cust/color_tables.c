/* Colour tables a host looks up in the customer library and hands over as
   pointers: transition settings (Step, Speed, Mode, mark), the ambient
   sensor's factory, debounce and panel tables, and the low-ambient
   backlight's values. */
const int trs_bd_param_ptr[4] = {20, 1, 0, 0x3355AACC};
const int trs_db_param_ptr[4] = {30, 0, 1, 0x12345678}; /* wrong mark */
const int vd_ff_param_table[9] = {11000, 10000, 9000, 10000, 5, 0, 0, 0, 0x3355AACC};
const int vd_debounce_param_table[19] = {4, 15, 30, 12, 100, 3, 0, 300, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x55AACC33};
const int vd_panel_param_table[9] = {241000, 127000, 14000, 202000, 404000, 80000, 136000, 48000, 711000};
const int sb_als_th = 4096;
const int sb_bl_source = 0;
