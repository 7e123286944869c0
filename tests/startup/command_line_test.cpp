// The installation program's command line, as a table of command lines and what each asks for.
#include <gtest/gtest.h>

#include <string.h>

#include "command_line.h"
#include "state.h"

namespace {

struct SwitchCase {
    const char* text;
    int32_t autorun;
    int32_t afterRestart;
    int32_t deleteOwnFile;
    int32_t registerUnchanged;
    int32_t continueAfterErrors;
    int32_t showWizard;
    int32_t launch;
    const char* packagePath;  // "=" when the path must stay as it was
};

const SwitchCase kSwitchCases[] = {
    // text                                  A  B   DEL F  R  V  launch path
    {"", 0, 0, 0, 0, 0, 0, 1, "="},
    {"/B", 0, 0, 0, 0, 0, 0, 1, "="},
    {"/B2", 0, 2, 0, 0, 0, 0, 1, "="},
    {"/b12", 0, 12, 0, 0, 0, 0, 1, "="},
    {"/B123", 0, 12, 0, 0, 0, 0, 1, "="},
    {"/B0", 0, 0, 0, 0, 0, 0, 1, "="},
    {"/B2 /B", 0, 0, 0, 0, 0, 0, 1, "="},
    {"/Bx7", 0, 0, 0, 0, 0, 0, 1, "="},
    {"/DEL", 0, 0, 1, 0, 0, 0, 1, "="},
    {"-del", 0, 0, 1, 0, 0, 0, 1, "="},
    {"/DELETE", 0, 0, 1, 0, 0, 0, 1, "="},
    {"/D", 0, 0, 0, 0, 0, 0, 1, "="},
    {"/DE", 0, 0, 0, 0, 0, 0, 1, "="},
    {"/S C:\\cd\\setup.exe", 0, 0, 0, 0, 0, 0, 1, "C:\\cd\\setup.exe"},
    {"/S\"C:\\my cd\\setup.exe\" /DEL", 0, 0, 1, 0, 0, 0, 1, "C:\\my cd\\setup.exe"},
    {"  /S   \"C:\\my cd\\setup.exe\"   /N", 0, 0, 0, 0, 0, 0, 0, "C:\\my cd\\setup.exe"},
    {"/S C:\\a-b\\set/up.exe /F", 0, 0, 0, 1, 0, 0, 1, "C:\\a-b\\set/up.exe"},
    {"/S \"unterminated path", 0, 0, 0, 0, 0, 0, 1, "unterminated path"},
    {"/S", 0, 0, 0, 0, 0, 0, 1, ""},
    {"-a", 1, 0, 0, 0, 0, 0, 1, "="},
    {"/R", 0, 0, 0, 0, 1, 0, 1, "="},
    {"/R /V", 0, 0, 0, 0, 1, 1, 1, "="},
    {"/Rx", 0, 0, 0, 0, 0, 0, 1, "="},
    {"/R/V", 0, 0, 0, 0, 0, 1, 1, "="},
    {"/B2/DEL/N", 0, 2, 1, 0, 0, 0, 0, "="},
    {"/Axyz-f", 1, 0, 0, 1, 0, 0, 1, "="},
    {"/Q /V", 0, 0, 0, 0, 0, 1, 1, "="},
    // The first word that is not a switch ends the switches.
    {"/A readme /V /B2", 1, 0, 0, 0, 0, 0, 1, "="},
    {"setup /A", 0, 0, 0, 0, 0, 0, 1, "="},
    {"/", 0, 0, 0, 0, 0, 0, 1, "="},
    {"/A /", 1, 0, 0, 0, 0, 0, 1, "="},
};

class SwitchTable : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(SwitchTable, SetsWhatTheCommandLineAsksFor)
{
    const SwitchCase& c = GetParam();
    InitSetupState();
    strcpy(g_setup.packagePath, "Z:\\own\\Setup.exe");
    ParseCommandLine(c.text);
    EXPECT_EQ(g_setup.autorun, c.autorun);
    EXPECT_EQ(g_setup.restartVersion, c.afterRestart);
    EXPECT_EQ(g_setup.tempCopy, c.deleteOwnFile);
    EXPECT_EQ(g_setup.registerUnchanged, c.registerUnchanged);
    EXPECT_EQ(g_setup.continueAfterErrors, c.continueAfterErrors);
    EXPECT_EQ(g_setup.showWizard, c.showWizard);
    EXPECT_EQ(g_setup.launch, c.launch);
    EXPECT_STREQ(g_setup.packagePath,
                 strcmp(c.packagePath, "=") == 0 ? "Z:\\own\\Setup.exe" : c.packagePath);
}

INSTANTIATE_TEST_SUITE_P(CommandLine, SwitchTable, ::testing::ValuesIn(kSwitchCases));

struct ArgumentCase {
    const char* text;
    uint32_t capacity;
    const char* copied;
    const char* rest;  // what the returned position points at
};

const ArgumentCase kArgumentCases[] = {
    {"  plain next", 260, "plain", " next"},
    {"\"with blank\" next", 260, "with blank", " next"},
    {"\"no closing quote", 260, "no closing quote", ""},
    {"\"\" next", 260, "", " next"},
    {"", 260, "", ""},
    {"abcdefgh rest", 5, "abcd", " rest"},
    {"\"abc defgh\" rest", 5, "abc ", " rest"},
    {"ab", 1, "", ""},
};

TEST(ParseQuotedArgument, CopiesOneArgumentAndKeepsWithinItsBuffer)
{
    for (const ArgumentCase& c : kArgumentCases) {
        char buffer[32];
        memset(buffer, 'Z', sizeof buffer);
        const char* after = ParseQuotedArgument(c.text, buffer, c.capacity);
        EXPECT_STREQ(buffer, c.copied) << c.text;
        EXPECT_STREQ(after, c.rest) << c.text;
        // Nothing written beyond the capacity.
        for (uint32_t i = c.capacity; i < sizeof buffer; ++i)
            ASSERT_EQ(buffer[i], 'Z') << c.text << " byte " << i;
    }
}

// The whole process command line as GetCommandLineA gives it, and where the program's own
// arguments start.
struct ProgramNameCase {
    const char* commandLine;
    const char* arguments;
};

const ProgramNameCase kProgramNameCases[] = {
    {"Setup.exe /S x", "/S x"},
    {"\"C:\\Program Files\\Setup.exe\" /V", "/V"},
    // A quote only toggles: what follows a closing quote up to a blank still belongs to the name.
    {"\"C:\\Program Files\\Setup.exe\"/V", ""},
    {"C:\\a\"b c\"\\Setup.exe /N", "/N"},
    {"\"C:\\no closing quote /V", ""},
    {"Setup.exe", ""},
    {"Setup.exe   \t ", ""},
    {"Setup.exe\t\t/A  two  blanks ", "/A  two  blanks "},
    {"  /A", "/A"},
    {"", ""},
    // Bytes above 127 in an unquoted name belong to the name.
    {"C:\\Gr\xF6\xDF" "e\\Setup.exe /R", "/R"},
};

TEST(SkipProgramName, GivesTheArgumentsBehindTheProgramsName)
{
    for (const ProgramNameCase& c : kProgramNameCases)
        EXPECT_STREQ(SkipProgramName(c.commandLine), c.arguments) << c.commandLine;
}

TEST(ParseCommandLine, KeepsAnOverlongPathWithinItsBuffer)
{
    std::string text = "/S " + std::string(400, 'x') + " /V";
    InitSetupState();
    ParseCommandLine(text.c_str());
    EXPECT_EQ(strlen(g_setup.packagePath), kPathSize - 1);
    EXPECT_EQ(g_setup.showWizard, 1);
}

}  // namespace
