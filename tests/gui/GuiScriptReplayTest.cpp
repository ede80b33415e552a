// The kept inputs of the widget-tree script fuzz target, replayed in the test build: every one
// ends (a hang stops the test program), frees every widget, and under the sanitizers touches no
// freed one. Each script's handlers keep within its own budget of calls, however many scripts
// ran before it.
#include "fuzz/GuiScript.cpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

// The kept inputs, by file name.
std::map<std::string, std::vector<uint8_t>> KeptInputs()
{
    const std::filesystem::path corpus = std::filesystem::path(BRAMBLETON_SOURCE_DIR) / "fuzz/corpus/GuiScript";
    std::map<std::string, std::vector<uint8_t>> inputs;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream file(entry.path(), std::ios::binary);
        inputs[entry.path().filename().string()] =
            std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }
    return inputs;
}

} // namespace

TEST(GuiScriptReplay, EveryKeptInputEnds)
{
    const auto inputs = KeptInputs();
    ASSERT_FALSE(inputs.empty());
    for (const auto& [name, bytes] : inputs) {
        SCOPED_TRACE(name);
        EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0);
        EXPECT_EQ(GuiManager::GetInstance(), nullptr) << "the manager outlived its script";
    }
}

// The handlers of a script make at most HandlerCalls::MAX calls that act; the inputs kept for
// the scripts that multiplied their calls without end reach that bound and are cut there. A
// script's calls are its own: the corpus replayed again, each input after every other, makes
// the same calls as the first time.
TEST(GuiScriptReplay, EachScriptsHandlersKeepWithinItsOwnBudget)
{
    const auto inputs = KeptInputs();
    std::map<std::string, HandlerCalls> first;
    for (const auto& [name, bytes] : inputs)
        first[name] = RunGuiScript(bytes.data(), bytes.size());
    for (const auto& [name, calls] : first) {
        SCOPED_TRACE(name);
        printf("%s: %u calls, %u refused\n", name.c_str(), calls.made, calls.refused);
        EXPECT_LE(calls.made, HandlerCalls::MAX);
        EXPECT_EQ(calls.nesting, 0);
    }
    for (const char* bounded : {"popup-text-set-from-changes-of-its-parts", "popup-text-set-from-changes-of-its-parts-long"}) {
        SCOPED_TRACE(bounded);
        ASSERT_TRUE(first.count(bounded));
        EXPECT_EQ(first[bounded].made, HandlerCalls::MAX);
        EXPECT_GT(first[bounded].refused, 0u);
    }
    for (const auto& [name, bytes] : inputs) {
        SCOPED_TRACE(name);
        const HandlerCalls again = RunGuiScript(bytes.data(), bytes.size());
        EXPECT_EQ(again.made, first[name].made);
        EXPECT_EQ(again.refused, first[name].refused);
    }
}
