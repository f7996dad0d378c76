/*
 * Names given more than once: whatever the construct, a name given k times
 * is reported k-1 times (each repeating row or record once, against the
 * first), never once per pair of rows, so that the report grows with the
 * file and not with its square. One table of every construct that reports
 * repeats, each file giving its row three times.
 */
#include <filesystem>
#include <string>

#include "ibis_test_support.h"

namespace {

// Builds a small IBIS text for each entry of a table, writes it to a scratch folder, checks it as
// the file kind its extension selects and counts one message in the printed report. An entry's
// text is its head, its repeated part kRepeats times and its tail, so a new construct needs only a
// new row. Three is the smallest count that tells the two ways of reporting apart: three equal
// rows give 2 messages when each repeat is reported once but 3 when each pair is, while two rows
// give 1 either way.
const int kRepeats = 3;

/* A file made of a head, the repeated part kRepeats times ('@' in it reads
 * 1, 2, 3 ...: parts that must differ in other columns) and a tail. */
struct RepeatCase {
    // Label shown with a failed expectation; it takes no part in the file text or the check.
    const char *szConstruct;
    // Includes the dot, because it is appended to the file name as it stands and compared with
    // ".ibs" and ".pkg" to choose the file type.
    const char *szExtension;
    // Copied unchanged: an '@' here or in the tail would stay in the file, as only the repeated
    // part is numbered.
    const char *szHead;
    // Must end where the next copy can begin, usually with a newline; the copies of " g1" instead
    // run on within one line, giving "On g1 g1 g1 /".
    const char *szRepeated;
    const char *szTail;
    // Matched as plain text anywhere in the report, so it has to be specific enough that no other
    // message of the same file adds to the count.
    const char *szMessage; /* the reported text, counted in the report */
    int nMessages;         /* kRepeats - 1, unless said otherwise */
};

// The version must be a string literal, since it is joined to its neighbours at compile time. The
// text stops after [Package], leaving the entry to go on with its own [Pin] section.
#define COMPONENT_HEAD(version)                                                                    \
    "[IBIS Ver] " version "\n[File Name] repeats.ibs\n[File Rev] 1.0\n[Component] comp\n"          \
    "[Manufacturer] maker\n[Package]\nR_pkg 0.1 0.05 0.2\nL_pkg 1n 0.5n 2n\nC_pkg 1p 0.5p 2p\n"

// Ends after the voltage range so that an entry can append a table or another section to the same
// model, as the [GND Clamp] and [Algorithmic Model] entries do.
#define MODEL(name, type)                                                                          \
    "[Model] " name "\nModel_type " type "\nVinl = 0.8\nVinh = 2.0\nC_comp 2p 1p 3p\n"             \
    "[Voltage Range] 3.3 3.0 3.6\n"

// A whole section from its opening to its end keyword, so that repeating it defines the same name
// again rather than adding rows to one definition.
#define PACKAGE_MODEL(name)                                                                        \
    "[Define Package Model] " name "\n[Manufacturer] maker\n[OEM] oem\n[Description] one\n"        \
    "[Number Of Pins] 1\n[Pin Numbers]\n1\n[End Package Model]\n"

// Everything a board needs is inside, so each copy stands as a board of its own and the name given
// is what repeats between them.
#define BOARD(name)                                                                                \
    "[Begin Board Description] " name "\n[Manufacturer] maker\n[Number Of Pins] 1\n"               \
    "[Pin List] signal_name\n1 D1\n[Path Description] P0\nPin 1 Len=0 L=1n / Node U1.1\n"          \
    "[Reference Designator Map]\nU1 ebd_ram.ibs RAM\n[End Board Description]\n"

// Where a row must repeat in one column only, '@' keeps the others distinct: "1 n@ 0.1 1n" becomes
// inverting pins n1, n2 and n3 under the same Diff_Pin 1, so the inv_pin check has nothing to add.
const RepeatCase kCases[] = {
    {"[Pin] pin (606)", ".ibs", COMPONENT_HEAD("4.2") "[Pin] signal_name model_name\n",
     "1 s@ GND\n", "[End]\n", "Duplicate Pin '1'.", kRepeats - 1},
    {"[Component] name (511)", ".ibs", "[IBIS Ver] 4.2\n[File Name] repeats.ibs\n[File Rev] 1.0\n",
     "[Component] comp\n[Manufacturer] maker\n[Package]\nR_pkg 0.1 0.05 0.2\n"
     "L_pkg 1n 0.5n 2n\nC_pkg 1p 0.5p 2p\n[Pin] signal_name model_name\n1 s GND\n",
     "[End]\n", "Component 'comp' is duplicated", kRepeats - 1},
    {"[Series Switch Groups] name in one entry (2506)", ".ibs",
     COMPONENT_HEAD("4.2") "[Pin] signal_name model_name\n1 s GND\n[Series Switch Groups]\nOn",
     " g1", " /\n[End]\n", "Duplicate Series switch Group name 'g1'", kRepeats - 1},
    {"[Node Declarations] name (1708)", ".ibs",
     COMPONENT_HEAD("4.2") "[Pin] signal_name model_name\n1 s GND\n[Node Declarations]\n", "n1\n",
     "[End Node Declarations]\n[End]\n", "Duplicate Node Name <n1>", kRepeats - 1},
    {"[Node Declarations] names of a pin (1709: the pin once)", ".ibs",
     COMPONENT_HEAD("4.2") "[Pin] signal_name model_name\n1 s GND\n[Node Declarations]\n", "1\n",
     "[End Node Declarations]\n[End]\n", "Illegal Node: <1> same as pin <1>", 1},
    {"[Pin EMI] pin (4906)", ".ibs",
     COMPONENT_HEAD(
         "5.0") "[Pin] signal_name model_name\n1 s GND\n"
                "[Begin EMI Component]\nDomain digital\n[Pin EMI] domain_name clock_div\n",
     "1 core 1\n", "[Pin Domain EMI] percentage\ncore 60\n[End EMI Component]\n[End]\n",
     "- Duplicate Pin '1'\n", kRepeats - 1},
    {"[Pin Mapping] pin (708)", ".ibs",
     COMPONENT_HEAD("4.2") "[Pin] signal_name model_name\n1 s GND\n"
                           "[Pin Mapping] pulldown_ref pullup_ref\n",
     "1 GNDBUS NC\n", "[End]\n", "Duplicate Pin Mapping Pin.", kRepeats - 1},
    {"package matrix [Row] (3101)", ".pkg",
     "[IBIS Ver] 4.2\n[File Name] repeats.pkg\n[File Rev] 1.0\n[Define Package Model] pm\n"
     "[Manufacturer] maker\n[OEM] oem\n[Description] one\n[Number Of Pins] 1\n[Pin Numbers]\n1\n"
     "[Model Data]\n[Resistance Matrix] Sparse_matrix\n",
     "[Row] 1\n1 1.0\n", "[End Model Data]\n[End Package Model]\n[End]\n", "Repeated ROW <1>.",
     kRepeats - 1},
    {"[Diff Pin] rows sharing a Diff_Pin (812)", ".ibs",
     COMPONENT_HEAD("4.2") "[Pin] signal_name model_name\n1 s GND\n"
                           "[Diff Pin] inv_pin vdiff tdelay_typ\n",
     "1 n@ 0.1 1n\n", "[End]\n", "Diff_Pin '1' is not unique.", kRepeats - 1},
    {"[Diff Pin] rows sharing an inv_pin (815)", ".ibs",
     COMPONENT_HEAD("4.2") "[Pin] signal_name model_name\n1 s GND\n"
                           "[Diff Pin] inv_pin vdiff tdelay_typ\n",
     "p@ 1 0.1 1n\n", "[End]\n", "inv_pin '1' is not unique.", kRepeats - 1},
    {"[Diff Pin] a Diff_Pin that is an earlier inv_pin (814)", ".ibs",
     COMPONENT_HEAD("4.2") "[Pin] signal_name model_name\n1 s GND\n"
                           "[Diff Pin] inv_pin vdiff tdelay_typ\nn0 1 0.1 1n\n",
     "1 m@ 0.1 1n\n", "[End]\n", "'1' ",
     /* pin 1 stands in four rows: each of the three after the first once
      * (814, against the first), none of them against each other (812) */
     kRepeats},
    {"[Model Selector] model (4025)", ".ibs",
     COMPONENT_HEAD("4.2") "[Pin] signal_name model_name\n1 s sel\n[Model Selector] sel\n",
     "m_a entry @\n", MODEL("m_a", "Input") "[End]\n", "Model 'm_a'. already used", kRepeats - 1},
    {"table rows of one voltage (1403)", ".ibs",
     COMPONENT_HEAD("4.2") "[Pin] signal_name model_name\n1 s m\n" MODEL("m",
                                                                         "Input") "[GND Clamp]\n",
     "0.0 0 0 0\n", "3.3 0 0 0\n[End]\n", "repeated in the First Column", kRepeats - 1},
    {"[Series MOSFET] Vds (2806)", ".ibs",
     COMPONENT_HEAD("4.2") "[Pin] signal_name model_name\n1 s GND\n[Model] ser\n"
                           "Model_type Series\nC_comp 2p 1p 3p\n[Voltage Range] 3.3 3.0 3.6\n",
     "[Series MOSFET]\nVds = 1\n0.0 0 0 0\n1.0 1m 1m 1m\n", "[End]\n", "identical Vds",
     kRepeats - 1},
    {"[Algorithmic Model] entry (4607)", ".ibs",
     COMPONENT_HEAD("5.0") "[Pin] signal_name model_name\n1 s m\n" MODEL(
         "m", "Input") "[Algorithmic Model]\n",
     "Executable Linux_gcc_32 algmod_model.so algmod_good.ami\n",
     "[End Algorithmic Model]\n[End]\n", "Duplicate Sub-Parameter", kRepeats - 1},
    {"[Define Package Model] name (3410)", ".ibs",
     COMPONENT_HEAD("4.2") "[Pin] signal_name model_name\n1 s GND\n", PACKAGE_MODEL("pm"),
     "[End]\n", "Define_Package_Model 'pm' is duplicated", kRepeats - 1},
    {"[Path Description] name (4354)", ".ebd",
     "[IBIS Ver] 4.2\n[File Name] repeats.ebd\n[File Rev] 1.0\n[Begin Board Description] B\n"
     "[Manufacturer] maker\n[Number Of Pins] 1\n[Pin List] signal_name\n1 D1\n",
     "[Path Description] P1\nPin 1 Len=0 L=1n / Node U1.1\n",
     "[Reference Designator Map]\nU1 ebd_ram.ibs RAM\n[End Board Description]\n[End]\n",
     "Duplicate Path_Description 'P1'", kRepeats - 1},
    {"[Reference Designator Map] designator (4306)", ".ebd",
     "[IBIS Ver] 4.2\n[File Name] repeats.ebd\n[File Rev] 1.0\n[Begin Board Description] B\n"
     "[Manufacturer] maker\n[Number Of Pins] 1\n[Pin List] signal_name\n1 D1\n"
     "[Path Description] P1\nPin 1 Len=0 L=1n / Node U1.1\n[Reference Designator Map]\n",
     "U1 ebd_ram.ibs RAM\n", "[End Board Description]\n[End]\n",
     "Duplicate Reference Designator 'U1'", kRepeats - 1},
    {"[Begin Board Description] name (4306)", ".ebd",
     "[IBIS Ver] 4.2\n[File Name] repeats.ebd\n[File Rev] 1.0\n", BOARD("B"), "[End]\n",
     "Board Description 'B' is duplicated", kRepeats - 1},
};

// Turns an entry into file text; "1 s@ GND" becomes the rows "1 s1 GND", "1 s2 GND" and "1 s3 GND"
// between head and tail.
std::string s_fileText(const RepeatCase &c)
{
    std::string text = c.szHead;
    for (int i = 1; i <= kRepeats; ++i) {
        // A fresh copy each round, because the replacement below uses up the '@' marks.
        std::string part = c.szRepeated;
        // The search resumes at the place just replaced; this ends because the digits put there
        // never contain '@'.
        for (size_t at = part.find('@'); at != std::string::npos; at = part.find('@', at))
            part.replace(at, 1, std::to_string(i));
        text += part;
    }
    return text + c.szTail;
}

// The count is checked with a non-fatal expectation, so one failing construct doesn't keep the
// later ones from being checked.
TEST(RepeatedNames, KRepeatsGiveKMinus1Messages)
{
    /* Each file in a folder of its own: the names it refers to (a board's
     * component file, an algorithmic model's files) are missing alike. */
    const std::filesystem::path dir = ProcessScratchPath("qv_repeated_names_");
    std::filesystem::create_directories(dir);
    // Entries with the same extension share one path, so each file has to be checked before the
    // next entry overwrites it.
    for (const RepeatCase &c : kCases) {
        SCOPED_TRACE(c.szConstruct);
        // Held as a std::string so that the comparisons below look at the characters and not at
        // pointers.
        const std::string ext = c.szExtension;
        const std::string path = (dir / ("repeats" + ext)).string();
        QvTest::WriteText(path, s_fileText(c));
        // Any extension other than the two named is checked as a board file.
        const int eType = ext == ".ibs" ? FILE_IBS : ext == ".pkg" ? FILE_PKG : FILE_EBD;
        const std::string printed = CheckFile(path, eType);
        // An exact count, so a lost message fails as well as an extra one; the full report is
        // printed on failure.
        EXPECT_EQ(CountOf(printed, c.szMessage), static_cast<size_t>(c.nMessages)) << printed;
    }
    // Runs once after the loop, since all entries use the one folder.
    std::filesystem::remove_all(dir);
}

} // namespace
