// Default wizard and uninstaller texts from the string table, and the one-line form of a text.
#include "wiztexts.h"

namespace {

// Text id and usage id of every default text, group by group, in text order.
const DefaultTextPair kGroup0[] = {
    {1023, 1033},
    {1021, 1264},
    {1010, 1034},
    {1013, 1035},
    {1014, 1036},
    {1015, 1037},
    {0, 0},
};
// Text id 1021 is a single blank: texts 2 and 3 start blank here, but each keeps its own index and
// usage description.
const DefaultTextPair kGroup1[] = {
    {2007, 1033},
    {1292, 1264},
    {1021, 2009},
    {1021, 1242},
    {0, 0},
};
const DefaultTextPair kGroup2[] = {
    {2008, 1033},
    {2010, 1264},
    {2021, 1034},
    {1021, 2022},
    {2023, 2024},
    {2025, 2026},
    {0, 0},
};
const DefaultTextPair kGroup3[] = {
    {1024, 1033},
    {1293, 1264},
    {1016, 1034},
    {1021, 1035},
    {1021, 1036},
    {1002, 1037},
    {1171, 1172},
    {1173, 1174},
    {1175, 1176},
    {0, 0},
};
const DefaultTextPair kGroup4[] = {
    {1025, 1033},
    {1294, 1264},
    {1021, 1034},
    {1017, 1035},
    {1021, 1036},
    {1018, 1037},
    {0, 0},
};
const DefaultTextPair kGroup5[] = {
    {1026, 1033},
    {1295, 1264},
    {1020, 1034},
    {1021, 1035},
    {0, 0},
};
// Position matters: LoadDefaultTextGroups empties entries 3 and 4 (1166 and 1167) by index, so a
// pair inserted above them would shift the wrong texts into those places.
const DefaultTextPair kGroup6[] = {
    {1027, 1033},
    {1296, 1264},
    {1011, 1132},
    {1166, 1160},
    {1167, 1161},
    {1012, 1133},
    {1162, 1163},
    {1164, 1165},
    {1208, 1209},
    {1021, 1241},
    {0, 0},
};
// Entry 29, counted from 0, is the pair 1177 and 1178, which LoadDefaultTextGroups empties by
// index.
const DefaultTextPair kGroup7[] = {
    {1022, 1038},
    {1055, 1059},
    {1056, 1060},
    {1057, 1061},
    {1051, 1052},
    {1050, 1113},
    {1110, 1114},
    {1105, 1116},
    {1053, 1117},
    {1104, 1120},
    {1111, 1121},
    {1108, 1122},
    {1031, 1123},
    {1029, 1039},
    {1032, 1040},
    {1030, 1041},
    {1071, 1124},
    {1072, 1125},
    {1092, 1126},
    {1093, 1127},
    {1094, 1128},
    {1103, 1129},
    {1073, 1100},
    {1096, 1112},
    {1097, 1112},
    {1098, 1112},
    {1099, 1112},
    {1101, 1112},
    {2014, 2016},
    {1177, 1178},
    {1179, 1180},
    {1236, 1237},
    {1326, 1327},
    {0, 0},
};
const DefaultTextPair kGroup8[] = {
    {1000, 1043},
    {1001, 1044},
    {1003, 1045},
    {1004, 1047},
    {1006, 1058},
    {1005, 1046},
    {1206, 1207},
    {0, 0},
};
const DefaultTextPair kGroup9[] = {
    {1134, 1135},
    {1136, 1137},
    {1138, 1139},
    {1140, 1144},
    {1141, 1144},
    {1142, 1144},
    {1143, 1144},
    {1031, 1123},
    {1145, 1146},
    {1147, 1148},
    {1169, 1170},
    {1317, 1321},
    {1318, 1321},
    {1319, 1321},
    {1320, 1321},
    {1322, 1323},
    {0, 0},
};

// The order here gives the group numbers, so kGroup7 must stay at kMessageGroup. Raising
// kTextGroupCount without adding a table would leave a null entry, which LoadDefaultTextGroups
// would dereference.
const DefaultTextPair* const kDefaultGroups[kTextGroupCount] = {
    kGroup0, kGroup1, kGroup2, kGroup3, kGroup4, kGroup5, kGroup6, kGroup7, kGroup8, kGroup9,
};

}  // namespace

const DefaultTextPair* GetDefaultTextPairs(int group)
{
    if (group < 0 || group >= kTextGroupCount)
        return nullptr;
    return kDefaultGroups[group];
}

// Counts up to the end pair on each call; group 5, for example, gives 4.
int GetDefaultTextCount(int group)
{
    const DefaultTextPair* pairs = GetDefaultTextPairs(group);
    int count = 0;
    if (pairs)
        while (pairs[count].textId != 0)
            ++count;
    return count;
}

namespace {

// The string starts empty and the load result is not tested, so an id that fails to load still
// fills its place in the group.
std::string LoadTableString(unsigned id)
{
    CString s;
    s.LoadString(id);
    return std::string(s, s.GetLength());
}

}  // namespace

// Reads the table afresh, so group 6, index 3 still gives string 1166 although a new version
// starts with that text empty.
CString GetDefaultPageText(int group, int index)
{
    CString s;
    // A group out of range has a count of 0, so no index passes and the null table is never
    // indexed.
    if (index >= 0 && index < GetDefaultTextCount(group))
        s.LoadString(GetDefaultTextPairs(group)[index].textId);
    return s;
}

void LoadDefaultTextGroups(TextGroupList& texts, TextGroupList& usage)
{
    texts.assign(kTextGroupCount, std::vector<std::string>());
    usage.assign(kTextGroupCount, std::vector<std::string>());
    for (int g = 0; g < kTextGroupCount; ++g) {
        for (const DefaultTextPair* p = kDefaultGroups[g]; p->textId != 0; ++p) {
            texts[g].push_back(LoadTableString(p->textId));
            usage[g].push_back(LoadTableString(p->usageId));
        }
    }
    // The entries are emptied, not removed: later texts keep their indexes, and the usage lists
    // stay parallel.
    texts[6][3].clear();
    texts[6][4].clear();
    texts[kMessageGroup][29].clear();
}

// The text must not be null. A carriage return and line feed between "a" and "b" become the two
// characters backslash and "n"; unescaping then gives back the line feed alone.
CString EscapeNewlines(const char* text)
{
    CString out;
    for (const char* p = text; *p; ++p) {
        if (*p == '\n')
            out += "\\n";
        else if (*p != '\r')
            out += *p;
    }
    return out;
}

CString UnescapeNewlines(const char* text)
{
    CString out;
    for (const char* p = text; *p; ++p) {
        // Looking one character ahead stays within the text, because after a final backslash p[1]
        // is the terminating zero.
        if (p[0] == '\\' && p[1] == 'n') {
            out += '\n';
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}
