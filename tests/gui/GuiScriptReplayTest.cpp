// The kept inputs of the widget-tree script fuzz target, replayed in the test build: every one
// ends (a hang stops the test program), frees every widget, and under the sanitizers touches no
// freed one.
#include "fuzz/GuiScript.cpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

TEST(GuiScriptReplay, EveryKeptInputEnds)
{
    const std::filesystem::path corpus = std::filesystem::path(BRAMBLETON_SOURCE_DIR) / "fuzz/corpus/GuiScript";
    std::vector<std::filesystem::path> inputs;
    for (const auto& entry : std::filesystem::directory_iterator(corpus))
        if (entry.is_regular_file())
            inputs.push_back(entry.path());
    std::sort(inputs.begin(), inputs.end());
    ASSERT_FALSE(inputs.empty());
    for (const std::filesystem::path& input : inputs) {
        SCOPED_TRACE(input.filename().string());
        std::ifstream file(input, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0);
        EXPECT_EQ(GuiManager::GetInstance(), nullptr) << "the manager outlived its script";
    }
}
