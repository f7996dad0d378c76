/*
 * keywords.h - the keyword code space of the IBIS parser and the keyword
 * tables of IBIS 2.x, 3.x, 4.x and 5.0.
 *
 * Every keyword has one code, the same in every version. The parse driver
 * turns the text of a keyword line into a code by the table of the file's
 * version; from then on only the code travels: it selects the record module
 * that owns the keyword and is the argument of the modules' Fini and
 * ReceiveLine operations.
 */
#ifndef QV_KEYWORDS_H
#define QV_KEYWORDS_H

/* One row of a keyword table: the keyword in upper case with '_' for each
 * blank, and its code. Every table ends with {"NOT_KEY", KW_NOT_KEY}. */
typedef struct IbisKeyword {
    const char *szName;
    int eCode;
} IbisKeyword;

enum {
    KW_IBIS_VER = 0,
    KW_COMMENT_CHAR = 1,
    KW_FILE_NAME = 2,
    KW_FILE_REV = 3,
    KW_DATE = 4,
    KW_SOURCE = 5,
    KW_NOTES = 6,
    KW_DISCLAIMER = 7,
    KW_COPYRIGHT = 8,
    KW_COMPONENT = 9,
    KW_MANUFACTURER = 10,
    KW_PACKAGE = 11,
    KW_PIN = 12,
    KW_PACKAGE_MODEL = 13,
    KW_PIN_MAPPING = 14,
    KW_DIFF_PIN = 15,
    KW_SERIES_SWITCH_GROUPS = 16,
    KW_SERIES_PIN_MAPPING = 17,
    KW_ALTERNATE_PACKAGE_MODELS = 18,
    KW_END_ALTERNATE_PACKAGE_MODELS = 19,
    KW_NODE_DECLARATIONS = 20,
    KW_END_NODE_DECLARATIONS = 21,
    KW_CIRCUIT_CALL = 22,
    KW_END_CIRCUIT_CALL = 23,
    KW_EXTERNAL_CIRCUIT = 24,
    KW_END_EXTERNAL_CIRCUIT = 25,
    KW_BEGIN_EMI_COMPONENT = 26,
    KW_END_EMI_COMPONENT = 27,
    KW_PIN_EMI = 28,
    KW_PIN_DOMAIN_EMI = 29,
    KW_EXTERNAL_MODEL = 30,
    KW_END_EXTERNAL_MODEL = 31,
    KW_MODEL = 32,
    KW_TEMPERATURE_RANGE = 33,
    KW_VOLTAGE_RANGE = 34,
    KW_PULLUP_REFERENCE = 35,
    KW_PULLDOWN_REFERENCE = 36,
    KW_POWER_CLAMP_REFERENCE = 37,
    KW_GND_CLAMP_REFERENCE = 38,
    KW_EXTERNAL_REFERENCE = 39,
    KW_PULLDOWN = 40,
    KW_PULLUP = 41,
    KW_GND_CLAMP = 42,
    KW_POWER_CLAMP = 43,
    KW_RGND = 44,
    KW_RPOWER = 45,
    KW_RAC = 46,
    KW_CAC = 47,
    KW_RAMP = 48,
    KW_RISING_WAVEFORM = 49,
    KW_FALLING_WAVEFORM = 50,
    KW_TTGND = 51,
    KW_TTPOWER = 52,
    KW_MODEL_SPEC = 53,
    KW_RECEIVER_THRESHOLDS = 54,
    KW_DRIVER_SCHEDULE = 55,
    KW_ON = 56,
    KW_OFF = 57,
    KW_R_SERIES = 58,
    KW_L_SERIES = 59,
    KW_RL_SERIES = 60,
    KW_C_SERIES = 61,
    KW_LC_SERIES = 62,
    KW_RC_SERIES = 63,
    KW_SERIES_CURRENT = 64,
    KW_SERIES_MOSFET = 65,
    KW_ADD_SUBMODEL = 66,
    KW_ALGORITHMIC_MODEL = 67,
    KW_END_ALGORITHMIC_MODEL = 68,
    KW_ISSO_PD = 69,
    KW_ISSO_PU = 70,
    KW_COMPOSITE_CURRENT = 71,
    KW_BEGIN_EMI_MODEL = 72,
    KW_END_EMI_MODEL = 73,
    KW_DEFINE_PACKAGE_MODEL = 74,
    KW_PKG_MANUFACTURER = 75,
    KW_OEM = 76,
    KW_DESCRIPTION = 77,
    KW_NUMBER_OF_PINS = 78,
    KW_PIN_NUMBERS = 79,
    KW_MODEL_DATA = 80,
    KW_RESISTANCE_MATRIX = 81,
    KW_INDUCTANCE_MATRIX = 82,
    KW_CAPACITANCE_MATRIX = 83,
    KW_BANDWIDTH = 84,
    KW_ROW = 85,
    KW_END_MODEL_DATA = 86,
    KW_END_PACKAGE_MODEL = 87,
    KW_NUMBER_OF_SECTIONS = 88,
    KW_BEGIN_BOARD_DESCRIPTION = 89,
    KW_EBD_MANUFACTURER = 90,
    KW_EBD_NUMBER_OF_PINS = 91,
    KW_PIN_LIST = 92,
    KW_PATH_DESCRIPTION = 93,
    KW_REFERENCE_DESIGNATOR_MAP = 94,
    KW_END_BOARD_DESCRIPTION = 95,
    KW_MODEL_SELECTOR = 96,
    KW_SUBMODEL = 97,
    KW_SUBMODEL_SPEC = 98,
    KW_GND_PULSE_TABLE = 99,
    KW_POWER_PULSE_TABLE = 100,
    KW_SUB_PULLDOWN = 101,
    KW_SUB_PULLUP = 102,
    KW_SUB_GND_CLAMP = 103,
    KW_SUB_POWER_CLAMP = 104,
    KW_SUB_RAMP = 105,
    KW_SUB_RISING_WAVEFORM = 106,
    KW_SUB_FALLING_WAVEFORM = 107,
    KW_TEST_DATA = 108,
    KW_RISING_WAVEFORM_NEAR = 109,
    KW_RISING_WAVEFORM_FAR = 110,
    KW_FALLING_WAVEFORM_NEAR = 111,
    KW_FALLING_WAVEFORM_FAR = 112,
    KW_DIFF_RISING_WAVEFORM_NEAR = 113,
    KW_DIFF_RISING_WAVEFORM_FAR = 114,
    KW_DIFF_FALLING_WAVEFORM_NEAR = 115,
    KW_DIFF_FALLING_WAVEFORM_FAR = 116,
    KW_TEST_LOAD = 117,
    KW_END = 118,
    KW_NOT_KEY = 119
};

/* The tables, each ending with its NOT_KEY row. A later version's table is
 * the earlier one with rows added: all four are filled from one list of
 * rows, each with the first version that holds it (keywords.def); how many
 * rows each holds is checked where they are filled (keywords.cpp). */
extern const IbisKeyword keywords[];      /* IBIS 2.x */
extern const IbisKeyword keywords_Ver3[]; /* IBIS 3.x */
extern const IbisKeyword keywords_Ver4[]; /* IBIS 4.x */
extern const IbisKeyword keywords_Ver5[]; /* IBIS 5.0 */

/* Record modules that own keyword codes. */
typedef enum IbisOwner {
    OWNER_NONE = 0, /* the driver's own codes (KW_COMMENT_CHAR, KW_END) and NOT_KEY */
    OWNER_HDR,
    OWNER_CMPNT,
    OWNER_EXT,
    OWNER_MDL,
    OWNER_PKGMDL,
    OWNER_EBDMDL,
    OWNER_MSEL,
    OWNER_SUBMDL,
    OWNER_TESTDATA,
    OWNER_TESTLOAD
} IbisOwner;

/* The owner of a code, and the lowest file version (2 to 5) whose sender
 * serves it. Codes outside KW_IBIS_VER to KW_NOT_KEY have no owner. */
IbisOwner KW_Owner(int eCode);
int KW_FirstVersion(int eCode);

/* The table the sender of a file version uses: 0 to 2 keywords, 3
 * keywords_Ver3, 4 keywords_Ver4, 5 and above keywords_Ver5. */
const IbisKeyword *KW_TableForVersion(int eVersion);

#endif /* QV_KEYWORDS_H */
