// Register dump of the sharpness structures and their field-name tables.
#include "sharpness/ds_internal.h"
#include "vistune/common.h"

// The comma belongs to the macro, so a field list expands straight into an initializer and more
// strings can follow it without a separator.
#define VT_DS_NAME(f) #f,
#define VT_DS_INPUT_NAME(f) "ds_input_" #f,

char const* DSReg_cmparam[65] = {VT_DS_REG_FIELDS(VT_DS_NAME)};

// 6 leading names, 146 register names and 3 trailing ones make 155; the order must match the
// structure's words.
char const* DSInput_cmparam[155] = {
    "ds_input_srcwidth", "ds_input_srcheight", "ds_input_dstwidth", "ds_input_dstheight",
    "ds_input_videoimgswitch", "inisospeed", VT_DS_HWREG_FIELDS(VT_DS_INPUT_NAME)
    "ds_input_iispscenario", "ds_input_iisispscenario", "ds_input_debugflagsds",
};

char const* DSOutput_cmparam[146] = {VT_DS_HWREG_FIELDS(VT_DS_INPUT_NAME)};

#undef VT_DS_NAME
#undef VT_DS_INPUT_NAME

// The count alone selects the table, so the three sizes must stay distinct. An unknown count
// returns 0; a failed dump is logged but still returns 1.
int CPQDSFW::DumpReg(void* values, char* buf, int& offset, int bufSize, int count) {
    char const** names = nullptr;
    switch (count) {
        case 65: names = DSReg_cmparam; break;
        case 155: names = DSInput_cmparam; break;
        case 146: names = DSOutput_cmparam; break;
        default: return 0;
    }
    if (DumpRegBufferToBuffer(names, count, values, buf, offset, bufSize, count) < 0)
        VT_DS_LOG(__func__, "values or buffer is NULL \n");
    return 1;
}
