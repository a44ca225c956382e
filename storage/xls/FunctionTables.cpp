/*
 * Answers lookups about built-in worksheet and macro functions: name to index, index to name,
 * fixed argument count, argument classes, and whether a name is written with an explicit count.
 * The constant tables are the single source; on first use each lookup turns its table into a
 * function-local static container, which is only read afterwards. Initialization of such statics
 * is thread-safe in C++, so the lookups need no setup call and no order among themselves. An
 * unknown key gets a neutral answer instead of an error, and returned references point into those
 * statics, so callers need not copy them.
 */
#include "storage/xls/FunctionTables.h"

#include <iterator>
#include <map>
#include <set>

namespace Xls::Functions {

namespace {

// One row pairing an index with its name. The same rows feed both directions, WideNames for index
// to name and IndexByName for name to index, so a function added here becomes known to both at
// once.
struct FunctionName {
    std::uint16_t index;
    const char* name;
};

// One row of argument classes in compact text form. ArgumentClasses decodes the text once; for
// example SUMIF (345) has "010", which becomes the three classes 0, 1 and 0.
struct ArgumentEntry {
    std::uint16_t index;
    // Must be a null-terminated string of digits and '!' marks, because the decoder stops at the
    // terminator and turns any character other than '!' into a number without checking it.
    const char* codes;
};

// The name of each built-in function index (the BIFF8 Ftab table).
constexpr FunctionName kFunctionNames[] = {
    {0, "COUNT"}, {1, "IF"}, {2, "ISNA"}, {3, "ISERROR"}, {4, "SUM"}, {5, "AVERAGE"}, {6, "MIN"}, {7, "MAX"},
    {8, "ROW"}, {9, "COLUMN"}, {10, "NA"}, {11, "NPV"}, {12, "STDEV"}, {13, "DOLLAR"}, {14, "FIXED"}, {15, "SIN"},
    {16, "COS"}, {17, "TAN"}, {18, "ATAN"}, {19, "PI"}, {20, "SQRT"}, {21, "EXP"}, {22, "LN"}, {23, "LOG10"},
    {24, "ABS"}, {25, "INT"}, {26, "SIGN"}, {27, "ROUND"}, {28, "LOOKUP"}, {29, "INDEX"}, {30, "REPT"}, {31, "MID"},
    {32, "LEN"}, {33, "VALUE"}, {34, "TRUE"}, {35, "FALSE"}, {36, "AND"}, {37, "OR"}, {38, "NOT"}, {39, "MOD"},
    {40, "DCOUNT"}, {41, "DSUM"}, {42, "DAVERAGE"}, {43, "DMIN"}, {44, "DMAX"}, {45, "DSTDEV"}, {46, "VAR"},
    {47, "DVAR"}, {48, "TEXT"}, {49, "LINEST"}, {50, "TREND"}, {51, "LOGEST"}, {52, "GROWTH"}, {53, "GOTO"},
    {54, "HALT"}, {55, "RETURN"}, {56, "PV"}, {57, "FV"}, {58, "NPER"}, {59, "PMT"}, {60, "RATE"}, {61, "MIRR"},
    {62, "IRR"}, {63, "RAND"}, {64, "MATCH"}, {65, "DATE"}, {66, "TIME"}, {67, "DAY"}, {68, "MONTH"}, {69, "YEAR"},
    {70, "WEEKDAY"}, {71, "HOUR"}, {72, "MINUTE"}, {73, "SECOND"}, {74, "NOW"}, {75, "AREAS"}, {76, "ROWS"},
    {77, "COLUMNS"}, {78, "OFFSET"}, {79, "ABSREF"}, {80, "RELREF"}, {81, "ARGUMENT"}, {82, "SEARCH"},
    {83, "TRANSPOSE"}, {84, "ERROR"}, {85, "STEP"}, {86, "TYPE"}, {87, "ECHO"}, {88, "SET.NAME"}, {89, "CALLER"},
    {90, "DEREF"}, {91, "WINDOWS"}, {92, "SERIES"}, {93, "DOCUMENTS"}, {94, "ACTIVE.CELL"}, {95, "SELECTION"},
    {96, "RESULT"}, {97, "ATAN2"}, {98, "ASIN"}, {99, "ACOS"}, {100, "CHOOSE"}, {101, "HLOOKUP"}, {102, "VLOOKUP"},
    {103, "LINKS"}, {104, "INPUT"}, {105, "ISREF"}, {106, "GET.FORMULA"}, {107, "GET.NAME"}, {108, "SET.VALUE"},
    {109, "LOG"}, {110, "EXEC"}, {111, "CHAR"}, {112, "LOWER"}, {113, "UPPER"}, {114, "PROPER"}, {115, "LEFT"},
    {116, "RIGHT"}, {117, "EXACT"}, {118, "TRIM"}, {119, "REPLACE"}, {120, "SUBSTITUTE"}, {121, "CODE"},
    {122, "NAMES"}, {123, "DIRECTORY"}, {124, "FIND"}, {125, "CELL"}, {126, "ISERR"}, {127, "ISTEXT"},
    {128, "ISNUMBER"}, {129, "ISBLANK"}, {130, "T"}, {131, "N"}, {132, "FOPEN"}, {133, "FCLOSE"}, {134, "FSIZE"},
    {135, "FREADLN"}, {136, "FREAD"}, {137, "FWRITELN"}, {138, "FWRITE"}, {139, "FPOS"}, {140, "DATEVALUE"},
    {141, "TIMEVALUE"}, {142, "SLN"}, {143, "SYD"}, {144, "DDB"}, {145, "GET.DEF"}, {146, "REFTEXT"},
    {147, "TEXTREF"}, {148, "INDIRECT"}, {149, "REGISTER"}, {150, "CALL"}, {151, "ADD.BAR"}, {152, "ADD.MENU"},
    {153, "ADD.COMMAND"}, {154, "ENABLE.COMMAND"}, {155, "CHECK.COMMAND"}, {156, "RENAME.COMMAND"},
    {157, "SHOW.BAR"}, {158, "DELETE.MENU"}, {159, "DELETE.COMMAND"}, {160, "GET.CHART.ITEM"}, {161, "DIALOG.BOX"},
    {162, "CLEAN"}, {163, "MDETERM"}, {164, "MINVERSE"}, {165, "MMULT"}, {166, "FILES"}, {167, "IPMT"},
    {168, "PPMT"}, {169, "COUNTA"}, {170, "CANCEL.KEY"}, {171, "FOR"}, {172, "WHILE"}, {173, "BREAK"},
    {174, "NEXT"}, {175, "INITIATE"}, {176, "REQUEST"}, {177, "POKE"}, {178, "EXECUTE"}, {179, "TERMINATE"},
    {180, "RESTART"}, {181, "HELP"}, {182, "GET.BAR"}, {183, "PRODUCT"}, {184, "FACT"}, {185, "GET.CELL"},
    {186, "GET.WORKSPACE"}, {187, "GET.WINDOW"}, {188, "GET.DOCUMENT"}, {189, "DPRODUCT"}, {190, "ISNONTEXT"},
    {191, "GET.NOTE"}, {192, "NOTE"}, {193, "STDEVP"}, {194, "VARP"}, {195, "DSTDEVP"}, {196, "DVARP"},
    {197, "TRUNC"}, {198, "ISLOGICAL"}, {199, "DCOUNTA"}, {200, "DELETE.BAR"}, {201, "UNREGISTER"},
    {204, "USDOLLAR"}, {205, "FINDB"}, {206, "SEARCHB"}, {207, "REPLACEB"}, {208, "LEFTB"}, {209, "RIGHTB"},
    {210, "MIDB"}, {211, "LENB"}, {212, "ROUNDUP"}, {213, "ROUNDDOWN"}, {214, "ASC"}, {215, "DBCS"}, {216, "RANK"},
    {219, "ADDRESS"}, {220, "DAYS360"}, {221, "TODAY"}, {222, "VDB"}, {223, "ELSE"}, {224, "ELSE.IF"},
    {225, "END.IF"}, {226, "FOR.CELL"}, {227, "MEDIAN"}, {228, "SUMPRODUCT"}, {229, "SINH"}, {230, "COSH"},
    {231, "TANH"}, {232, "ASINH"}, {233, "ACOSH"}, {234, "ATANH"}, {235, "DGET"}, {236, "CREATE.OBJECT"},
    {237, "VOLATILE"}, {238, "LAST.ERROR"}, {239, "CUSTOM.UNDO"}, {240, "CUSTOM.REPEAT"}, {241, "FORMULA.CONVERT"},
    {242, "GET.LINK.INFO"}, {243, "TEXT.BOX"}, {244, "INFO"}, {245, "GROUP"}, {246, "GET.OBJECT"}, {247, "DB"},
    {248, "PAUSE"}, {251, "RESUME"}, {252, "FREQUENCY"}, {253, "ADD.TOOLBAR"}, {254, "DELETE.TOOLBAR"},
    {256, "RESET.TOOLBAR"}, {257, "EVALUATE"}, {258, "GET.TOOLBAR"}, {259, "GET.TOOL"}, {260, "SPELLING.CHECK"},
    {261, "ERROR.TYPE"}, {262, "APP.TITLE"}, {263, "WINDOW.TITLE"}, {264, "SAVE.TOOLBAR"}, {265, "ENABLE.TOOL"},
    {266, "PRESS.TOOL"}, {267, "REGISTER.ID"}, {268, "GET.WORKBOOK"}, {269, "AVEDEV"}, {270, "BETADIST"},
    {271, "GAMMALN"}, {272, "BETAINV"}, {273, "BINOMDIST"}, {274, "CHIDIST"}, {275, "CHIINV"}, {276, "COMBIN"},
    {277, "CONFIDENCE"}, {278, "CRITBINOM"}, {279, "EVEN"}, {280, "EXPONDIST"}, {281, "FDIST"}, {282, "FINV"},
    {283, "FISHER"}, {284, "FISHERINV"}, {285, "FLOOR"}, {286, "GAMMADIST"}, {287, "GAMMAINV"}, {288, "CEILING"},
    {289, "HYPGEOMDIST"}, {290, "LOGNORMDIST"}, {291, "LOGINV"}, {292, "NEGBINOMDIST"}, {293, "NORMDIST"},
    {294, "NORMSDIST"}, {295, "NORMINV"}, {296, "NORMSINV"}, {297, "STANDARDIZE"}, {298, "ODD"}, {299, "PERMUT"},
    {300, "POISSON"}, {301, "TDIST"}, {302, "WEIBULL"}, {303, "SUMXMY2"}, {304, "SUMX2MY2"}, {305, "SUMX2PY2"},
    {306, "CHITEST"}, {307, "CORREL"}, {308, "COVAR"}, {309, "FORECAST"}, {310, "FTEST"}, {311, "INTERCEPT"},
    {312, "PEARSON"}, {313, "RSQ"}, {314, "STEYX"}, {315, "SLOPE"}, {316, "TTEST"}, {317, "PROB"}, {318, "DEVSQ"},
    {319, "GEOMEAN"}, {320, "HARMEAN"}, {321, "SUMSQ"}, {322, "KURT"}, {323, "SKEW"}, {324, "ZTEST"},
    {325, "LARGE"}, {326, "SMALL"}, {327, "QUARTILE"}, {328, "PERCENTILE"}, {329, "PERCENTRANK"}, {330, "MODE"},
    {331, "TRIMMEAN"}, {332, "TINV"}, {334, "MOVIE.COMMAND"}, {335, "GET.MOVIE"}, {336, "CONCATENATE"},
    {337, "POWER"}, {338, "PIVOT.ADD.DATA"}, {339, "GET.PIVOT.TABLE"}, {340, "GET.PIVOT.FIELD"},
    {341, "GET.PIVOT.ITEM"}, {342, "RADIANS"}, {343, "DEGREES"}, {344, "SUBTOTAL"}, {345, "SUMIF"},
    {346, "COUNTIF"}, {347, "COUNTBLANK"}, {348, "SCENARIO.GET"}, {349, "OPTIONS.LISTS.GET"}, {350, "ISPMT"},
    {351, "DATEDIF"}, {352, "DATESTRING"}, {353, "NUMBERSTRING"}, {354, "ROMAN"}, {355, "OPEN.DIALOG"},
    {356, "SAVE.DIALOG"}, {357, "VIEW.GET"}, {358, "GETPIVOTDATA"}, {359, "HYPERLINK"}, {360, "PHONETIC"},
    {361, "AVERAGEA"}, {362, "MAXA"}, {363, "MINA"}, {364, "STDEVPA"}, {365, "VARPA"}, {366, "STDEVA"},
    {367, "VARA"}, {368, "BAHTTEXT"}, {369, "THAIDAYOFWEEK"}, {370, "THAIDIGIT"}, {371, "THAIMONTHOFYEAR"},
    {372, "THAINUMSOUND"}, {373, "THAINUMSTRING"}, {374, "THAISTRINGLENGTH"}, {375, "ISTHAIDIGIT"},
    {376, "ROUNDBAHTDOWN"}, {377, "ROUNDBAHTUP"}, {378, "THAIYEAR"}, {379, "RTD"},
};

// The argument classes of each function index: one digit per argument
// position (0 and 3 reference, 1 value, 2 array); a trailing '!' marks a
// volatile function.
constexpr ArgumentEntry kArgumentClasses[] = {
    {0, "333333333333333333333333333333"},
    {1, "133"},
    {2, "1"},
    {3, "1"},
    {4, "333333333333333333333333333333"},
    {5, "333333333333333333333333333333"},
    {6, "333333333333333333333333333333"},
    {7, "333333333333333333333333333333"},
    {8, "0"},
    {9, "0"},
    {11, "133333333333333333333333333333"},
    {12, "333333333333333333333333333333"},
    {13, "11"},
    {14, "111"},
    {15, "1"},
    {16, "1"},
    {17, "1"},
    {18, "1"},
    {20, "1"},
    {21, "1"},
    {22, "1"},
    {23, "1"},
    {24, "1"},
    {25, "1"},
    {26, "1"},
    {27, "11"},
    {28, "133"},
    {29, "3111"},
    {30, "11"},
    {31, "111"},
    {32, "1"},
    {33, "1"},
    {36, "333333333333333333333333333333"},
    {37, "333333333333333333333333333333"},
    {38, "1"},
    {39, "11"},
    {40, "033"},
    {41, "033"},
    {42, "033"},
    {43, "033"},
    {44, "033"},
    {45, "033"},
    {46, "333333333333333333333333333333"},
    {47, "033"},
    {48, "11"},
    {49, "3333"},
    {50, "3333"},
    {51, "3333"},
    {52, "3333"},
    {53, "0"},
    {54, "1"},
    {55, "3"},
    {56, "11111"},
    {57, "11111"},
    {58, "11111"},
    {59, "11111"},
    {60, "111111"},
    {61, "311"},
    {62, "31"},
    {63, "!"},
    {64, "133"},
    {65, "111"},
    {66, "111"},
    {67, "1"},
    {68, "1"},
    {69, "1"},
    {70, "11"},
    {71, "1"},
    {72, "1"},
    {73, "1"},
    {75, "0"},
    {76, "3"},
    {77, "3"},
    {78, "01111!"},
    {79, "10"},
    {80, "00"},
    {81, "130"},
    {82, "111"},
    {83, "1"},
    {84, "13"},
    {86, "1"},
    {87, "1"},
    {88, "13"},
    {90, "0"},
    {91, "11"},
    {92, "33313"},
    {93, "11"},
    {96, "1"},
    {97, "11"},
    {98, "1"},
    {99, "1"},
    {100, "133333333333333333333333333333"},
    {101, "1331"},
    {102, "1331"},
    {103, "11"},
    {104, "1111111"},
    {105, "3"},
    {106, "3"},
    {107, "11"},
    {108, "01"},
    {109, "11"},
    {110, "1111"},
    {111, "1"},
    {112, "1"},
    {113, "1"},
    {114, "1"},
    {115, "11"},
    {116, "11"},
    {117, "11"},
    {118, "1"},
    {119, "1111"},
    {120, "1111"},
    {121, "1"},
    {122, "111"},
    {123, "1"},
    {124, "111"},
    {125, "10"},
    {126, "1"},
    {127, "1"},
    {128, "1"},
    {129, "1"},
    {130, "3"},
    {131, "3"},
    {132, "11"},
    {133, "1"},
    {134, "1"},
    {135, "1"},
    {136, "11"},
    {137, "11"},
    {138, "11"},
    {139, "11"},
    {140, "1"},
    {141, "1"},
    {142, "111"},
    {143, "1111"},
    {144, "11111"},
    {145, "111"},
    {146, "01"},
    {147, "11"},
    {148, "11!"},
    {149, "111111111111111111111111111111"},
    {150, "133333333333333333333333333333"},
    {151, "1"},
    {152, "1331"},
    {153, "13331"},
    {154, "11111"},
    {155, "11111"},
    {156, "11111"},
    {157, "1"},
    {158, "111"},
    {159, "1111"},
    {160, "111"},
    {161, "3"},
    {162, "1"},
    {163, "1"},
    {164, "1"},
    {165, "11"},
    {166, "11"},
    {167, "111111"},
    {168, "111111"},
    {169, "333333333333333333333333333333"},
    {170, "13"},
    {171, "1111"},
    {172, "1"},
    {175, "11"},
    {176, "11"},
    {177, "133"},
    {178, "11"},
    {179, "1"},
    {180, "1"},
    {181, "1"},
    {182, "1111"},
    {183, "333333333333333333333333333333"},
    {184, "1"},
    {185, "10"},
    {186, "1"},
    {187, "11"},
    {188, "11"},
    {189, "033"},
    {190, "1"},
    {191, "333"},
    {192, "1333"},
    {193, "333333333333333333333333333333"},
    {194, "333333333333333333333333333333"},
    {195, "033"},
    {196, "033"},
    {197, "11"},
    {198, "11"},
    {199, "033"},
    {200, "1"},
    {201, "1"},
    {204, "11"},
    {205, "111"},
    {206, "111"},
    {207, "1111"},
    {208, "11"},
    {209, "11"},
    {210, "111"},
    {211, "1"},
    {212, "11"},
    {213, "11"},
    {214, "1"},
    {215, "1"},
    {216, "101"},
    {219, "11111"},
    {220, "111"},
    {222, "1111111"},
    {224, "1"},
    {226, "133"},
    {227, "333333333333333333333333333333"},
    {228, "222222222222222222222222222222"},
    {229, "1"},
    {230, "1"},
    {231, "1"},
    {232, "1"},
    {233, "1"},
    {234, "1"},
    {235, "133"},
    {236, "13333333333"},
    {237, "1"},
    {239, "11"},
    {240, "111"},
    {241, "13333"},
    {242, "1111"},
    {243, "1111"},
    {244, "1"},
    {246, "11111"},
    {247, "11111"},
    {248, "1"},
    {251, "1"},
    {252, "33"},
    {253, "11"},
    {254, "1"},
    {255, "333333333333333333333333333333"},
    {256, "1"},
    {257, "1"},
    {258, "11"},
    {259, "111"},
    {260, "111"},
    {261, "1"},
    {262, "1"},
    {263, "1"},
    {264, "11"},
    {265, "111"},
    {266, "111"},
    {267, "111"},
    {268, "11"},
    {269, "333333333333333333333333333333"},
    {270, "11111"},
    {271, "1"},
    {272, "11111"},
    {273, "1111"},
    {274, "11"},
    {275, "11"},
    {276, "11"},
    {277, "111"},
    {278, "111"},
    {279, "1"},
    {280, "111"},
    {281, "111"},
    {282, "111"},
    {283, "1"},
    {284, "1"},
    {285, "11"},
    {286, "1111"},
    {287, "111"},
    {288, "11"},
    {289, "1111"},
    {290, "111"},
    {291, "111"},
    {292, "111"},
    {293, "1111"},
    {294, "1"},
    {295, "111"},
    {296, "1"},
    {297, "111"},
    {298, "1"},
    {299, "11"},
    {300, "111"},
    {301, "111"},
    {302, "1111"},
    {303, "11"},
    {304, "11"},
    {305, "11"},
    {306, "11"},
    {307, "11"},
    {308, "11"},
    {309, "111"},
    {310, "11"},
    {311, "11"},
    {312, "11"},
    {313, "11"},
    {314, "11"},
    {315, "11"},
    {316, "1111"},
    {317, "1111"},
    {318, "333333333333333333333333333333"},
    {319, "333333333333333333333333333333"},
    {320, "333333333333333333333333333333"},
    {321, "333333333333333333333333333333"},
    {322, "333333333333333333333333333333"},
    {323, "333333333333333333333333333333"},
    {324, "311"},
    {325, "31"},
    {326, "31"},
    {327, "31"},
    {328, "31"},
    {329, "311"},
    {330, "111111111111111111111111111111"},
    {331, "31"},
    {332, "11"},
    {334, "1111"},
    {335, "111"},
    {336, "111111111111111111111111111111"},
    {337, "11"},
    {338, "111111111"},
    {339, "11"},
    {340, "111"},
    {341, "1111"},
    {342, "1"},
    {343, "1"},
    {344, "100000000000000000000000000000"},
    {345, "010"},
    {346, "01"},
    {347, "0"},
    {348, "11"},
    {349, "1"},
    {350, "1111"},
    {351, "111"},
    {352, "1"},
    {353, "11"},
    {354, "11"},
    {355, "1111"},
    {356, "11111"},
    {357, "11"},
    {358, "331111111111111111111111111111"},
    {359, "11"},
    {360, "0"},
    {361, "333333333333333333333333333333"},
    {362, "333333333333333333333333333333"},
    {363, "333333333333333333333333333333"},
    {364, "333333333333333333333333333333"},
    {365, "333333333333333333333333333333"},
    {366, "333333333333333333333333333333"},
    {367, "333333333333333333333333333333"},
    {368, "1"},
    {369, "1"},
    {370, "1"},
    {371, "1"},
    {372, "1"},
    {373, "1"},
    {374, "1"},
    {375, "1"},
    {376, "1"},
    {377, "1"},
    {378, "1"},
    {379, "111111111111111111111111111111"},
};

// Functions with a fixed number of arguments, which a PtgFunc token calls
// without a count of its own.
constexpr std::pair<std::uint16_t, std::uint8_t> kFixedCounts[] = {
    // One argument.
    {2, 1}, {3, 1}, {8, 1}, {9, 1}, {15, 1}, {16, 1}, {17, 1}, {18, 1}, {20, 1}, {21, 1}, {22, 1}, {23, 1},
    {24, 1}, {25, 1}, {26, 1}, {32, 1}, {33, 1}, {38, 1}, {67, 1}, {68, 1}, {69, 1}, {71, 1}, {72, 1}, {73, 1},
    {75, 1}, {76, 1}, {77, 1}, {83, 1}, {86, 1}, {90, 1}, {96, 1}, {98, 1}, {99, 1}, {105, 1}, {111, 1},
    {112, 1}, {113, 1}, {114, 1}, {118, 1}, {121, 1}, {126, 1}, {127, 1}, {128, 1}, {129, 1}, {130, 1},
    {131, 1}, {133, 1}, {134, 1}, {135, 1}, {140, 1}, {141, 1}, {162, 1}, {163, 1}, {164, 1}, {184, 1},
    {190, 1}, {198, 1}, {211, 1}, {214, 1}, {215, 1}, {229, 1}, {230, 1}, {231, 1}, {232, 1}, {233, 1},
    {234, 1}, {244, 1}, {261, 1}, {271, 1}, {279, 1}, {283, 1}, {284, 1}, {294, 1}, {296, 1}, {298, 1},
    {342, 1}, {343, 1}, {347, 1}, {352, 1}, {360, 1}, {368, 1}, {369, 1}, {370, 1}, {371, 1}, {372, 1},
    {373, 1}, {374, 1}, {375, 1}, {376, 1}, {377, 1}, {378, 1},
    // Two.
    {27, 2}, {30, 2}, {39, 2}, {48, 2}, {79, 2}, {80, 2}, {97, 2}, {117, 2}, {132, 2}, {136, 2}, {137, 2},
    {138, 2}, {139, 2}, {148, 2}, {165, 2}, {212, 2}, {213, 2}, {252, 2}, {274, 2}, {275, 2}, {276, 2},
    {285, 2}, {288, 2}, {299, 2}, {303, 2}, {304, 2}, {305, 2}, {306, 2}, {307, 2}, {308, 2}, {310, 2},
    {311, 2}, {312, 2}, {313, 2}, {314, 2}, {315, 2}, {325, 2}, {326, 2}, {327, 2}, {328, 2}, {331, 2},
    {332, 2}, {337, 2}, {346, 2}, {353, 2},
    // Three.
    {31, 3}, {40, 3}, {41, 3}, {42, 3}, {43, 3}, {44, 3}, {45, 3}, {47, 3}, {61, 3}, {65, 3}, {66, 3},
    {82, 3}, {142, 3}, {189, 3}, {195, 3}, {196, 3}, {199, 3}, {210, 3}, {235, 3}, {277, 3}, {278, 3},
    {280, 3}, {281, 3}, {282, 3}, {287, 3}, {290, 3}, {291, 3}, {292, 3}, {295, 3}, {297, 3}, {300, 3},
    {301, 3}, {309, 3}, {351, 3},
    // Four.
    {78, 4}, {119, 4}, {143, 4}, {207, 4}, {273, 4}, {286, 4}, {289, 4}, {293, 4}, {302, 4}, {316, 4},
    {350, 4},
};

// Functions written as PtgFuncVar with their argument count.
constexpr const char* kVariableFunctions[] = {
    "COUNT", "IF", "SUM", "AVERAGE", "MIN", "MAX", "ROW", "COLUMN", "AND", "OR", "DCOUNT", "DSUM", "DAVERAGE",
    "DMIN", "DMAX", "LINEST", "TREND", "LOGEST", "GROWTH", "PV", "FV", "NPER", "PMT", "RATE", "IRR", "OFFSET",
    "CHOOSE", "CELL", "FIND", "MATCH", "LOOKUP", "HLOOKUP", "VLOOKUP", "LEFT", "RIGHT", "IPMT", "PPMT", "COUNTA",
    "PRODUCT", "DPRODUCT", "STDEVP", "VARP", "DSTDEVP", "DVARP", "DCOUNTA", "RANK", "ADDRESS", "DAYS360", "VDB",
    "INDIRECT", "MEDIAN", "SUMPRODUCT", "AVEDEV", "BETADIST", "GAMMALN", "BETAINV", "BINOMDIST", "CHIDIST",
    "CHIINV", "COMBIN", "ZTEST", "SUMSQ", "KURT", "SKEW", "MODE", "CONCATENATE", "SUBTOTAL", "SUMIF", "COUNTIF",
    "COUNTBLANK", "ROMAN", "AVERAGEA", "MAXA", "MINA", "STDEVPA", "VARPA", "STDEVA", "VARA", "RTD", "TEXT",
    "TRUNC",
    // Further functions that take a variable number of arguments.
    "NPV", "STDEV", "DOLLAR", "FIXED", "INDEX", "VAR", "WEEKDAY", "DDB", "LOG", "SUBSTITUTE", "SEARCH", "DB",
    "USDOLLAR", "FINDB", "SEARCHB", "LEFTB", "RIGHTB", "PERCENTRANK", "PROB", "DEVSQ", "GEOMEAN", "HARMEAN",
    "GETPIVOTDATA", "HYPERLINK",
};

// Highest index in kFunctionNames, which is RTD. WideNames and FixedArgumentCount size their
// vectors as kLastIndex + 1, that is 380 slots, and fill them with unchecked subscripts. A row
// with a higher index in the name or fixed-count table therefore needs this constant raised with
// it, or the fill would write past the end of the vector. The map behind ArgumentClasses does not
// depend on it.
constexpr std::uint16_t kLastIndex = 379;

// Builds the names as a vector addressed directly by function index, so a lookup is one subscript.
// The numbering has gaps, for example 202, 203 and 255, and their slots keep the empty string they
// were created with. The vector is never resized after it is built, so references to its elements
// stay valid.
const std::vector<std::u16string>& WideNames()
{
    static const std::vector<std::u16string> names = [] {
        std::vector<std::u16string> all(kLastIndex + 1);
        for (const FunctionName& entry : kFunctionNames) {
            const std::string_view name = entry.name;
            // Assigning from an iterator pair converts each char to one char16_t. That is a
            // correct conversion only while the names are plain ASCII, as they are now; a
            // multi-byte character would come out as several wrong code units.
            all[entry.index].assign(name.begin(), name.end());
        }
        return all;
    }();
    return names;
}

} // namespace

// Returns the name by reference, so nothing is allocated per call. The result is empty both for a
// gap in the numbering and for an index beyond the table, so a caller tests for an unknown
// function with empty(). Index 4 gives SUM, while 202 and 380 both give an empty string.
const std::u16string& NameByIndex(std::uint16_t index)
{
    // Has static storage because the function returns a reference; a local string would be gone by
    // the time the caller read it.
    static const std::u16string none;
    const std::vector<std::u16string>& names = WideNames();
    return index < names.size() ? names[index] : none;
}

// Finds the index by exact, case-sensitive comparison: "SUM" gives 4, but "sum" or "SUM " does not
// match. Callers must pass the name in upper case, with the dots that macro functions carry, as in
// "GET.CELL". The argument is narrow text, whereas NameByIndex returns UTF-16, so a name from
// there has to be converted before it can be passed back here.
std::uint16_t IndexByName(std::string_view name)
{
    // The keys are views and own no characters. They point at the string literals of
    // kFunctionNames, which live as long as the program, so the map needs no copies. A row built
    // from temporary text would leave a dangling key.
    static const std::map<std::string_view, std::uint16_t> indexes = [] {
        std::map<std::string_view, std::uint16_t> all;
        // Should a name ever appear twice, emplace keeps the first row, so the lower position in
        // the table decides the index.
        for (const FunctionName& entry : kFunctionNames)
            all.emplace(entry.name, entry.index);
        return all;
    }();
    const auto found = indexes.find(name);
    // A name missing from the table is reported as UserDefined, not as a failure, so callers must
    // compare with that value before they treat the result as the index of a built-in function.
    return found == indexes.end() ? UserDefined : found->second;
}

// Returns the argument count held in kFixedCounts, for example 2 for ROUND (27). Zero has several
// meanings: a function that takes no arguments, such as PI (19), one with a varying count, such as
// SUM (4), a gap in the numbering, or an index beyond the table. A caller that must tell these
// apart needs IsVariable or NameByIndex as well.
std::uint8_t FixedArgumentCount(std::uint16_t index)
{
    static const std::vector<std::uint8_t> counts = [] {
        // The vector constructor sets every slot to zero, so just the functions listed in
        // kFixedCounts need filling in.
        std::vector<std::uint8_t> all(kLastIndex + 1);
        for (const auto& [function, count] : kFixedCounts)
            all[function] = count;
        return all;
    }();
    // The bound check is needed because the index can be any 16-bit value, while the vector ends
    // at kLastIndex.
    return index < counts.size() ? counts[index] : 0;
}

// Tells whether a function is listed as written with its argument count. Unlike the other
// properties this one is looked up by name, with the same exact, case-sensitive match as
// IndexByName. False does not prove a fixed count, since an unknown name gives false too. The
// answer is also independent of FixedArgumentCount: OFFSET is true here and has a count of 4
// there, so the order in which a caller asks the two matters.
bool IsVariable(std::string_view name)
{
    // Each const char pointer becomes a string_view over its literal, so the set orders and
    // compares the text. A set of the bare pointers would compare addresses and miss equal names
    // stored elsewhere.
    static const std::set<std::string_view> names(std::begin(kVariableFunctions), std::end(kVariableFunctions));
    return names.count(name) != 0;
}

// Gives the class of a function's result. The scale differs from the argument digits: here 1 is
// reference, 2 is value and 3 is array, as in the class bits of a BIFF8 token, while among the
// argument digits 1 is value and 2 is array. The two must not be compared or assigned to each
// other without a conversion.
std::uint8_t ReturnClass(std::uint16_t index)
{
    switch (index) {
    case 78:  // OFFSET
    case 148: // INDIRECT
        // Both functions compute a reference and not the contents of a cell, so their result can
        // stand where a range is expected.
        return 1;
    case 83: // TRANSPOSE
        return 3;
    // Also reached by gaps and by indexes above kLastIndex, so an unknown function counts as
    // returning a value.
    default:
        return 2;
    }
}

// Returns the decoded classes, with position 0 of the vector describing the first argument. The
// length of the vector is the number of positions the table describes, not the number of arguments
// in a call: PV (56) has five, though a call may pass fewer. Callers must check the length before
// using a position, because functions such as PI (19) have no row and yield an empty list.
const ArgumentClassEntry& ArgumentClasses(std::uint16_t index)
{
    static const std::map<std::uint16_t, ArgumentClassEntry> entries = [] {
        std::map<std::uint16_t, ArgumentClassEntry> all;
        for (const ArgumentEntry& entry : kArgumentClasses) {
            // The subscript creates the entry on first sight of the index and returns the existing
            // one after that, so a second row for the same index would append its classes to the
            // first instead of replacing them.
            ArgumentClassEntry& made = all[entry.index];
            // Walks the text up to its terminator. OFFSET (78) with "01111!" ends up with the
            // classes 0, 1, 1, 1, 1 and the volatile mark, and RAND (63) with "!" has the mark and
            // no classes at all.
            for (const char* code = entry.codes; *code; ++code) {
                // The mark takes no argument position, so it must be tested before the digit
                // conversion; otherwise it would be pushed as a bogus class.
                if (*code == '!')
                    made.volatileMark = true;
                else
                    made.classes.push_back(static_cast<std::uint8_t>(*code - '0'));
            }
        }
        return all;
    }();
    // A single shared entry answers for every index without a row. It is static for the same
    // reason as the empty name in NameByIndex, and const, so no caller can alter it for the
    // others.
    static const ArgumentClassEntry none;
    // Uses find because the map is const and because a subscript would add an entry for each
    // unknown index asked about.
    const auto found = entries.find(index);
    return found == entries.end() ? none : found->second;
}

} // namespace Xls::Functions
