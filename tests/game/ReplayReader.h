#pragma once
// The independent reader of ".rep" files (replay_reader.py), run on a file and its output parsed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

struct ParsedFrame {
    std::string role;
    uint32_t bits[9];
    float Value(int i) const
    {
        float f;
        std::memcpy(&f, &bits[i], 4);
        return f;
    }
};

struct ParsedReplay {
    std::string names;
    std::vector<ParsedFrame> frames;
    std::vector<std::string> events;  // "turn", "take N", "sound N" in file order
    std::string trailer;
    std::vector<std::string> sequence;  // "frame ROLE TIME", "turn", "take N", "sound N", "end" in file order
};

// Reads a replay (and checks the level's digest when a level file is given); status is the
// reader's exit status.
inline ParsedReplay ReadWithPython(const std::string& replay, const std::string& level, int* status)
{
    const std::string command = std::string("/usr/bin/python3 ") + BRAMBLETON_SOURCE_DIR +
                                "/tests/game/replay_reader.py '" + replay + "' '" + level + "'";
    ParsedReplay parsed;
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[4096];
    while (pipe && fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    *status = pipe ? pclose(pipe) : -1;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "names") {
            parsed.names = line.substr(6);
        } else if (word == "frame") {
            ParsedFrame frame;
            words >> frame.role;
            for (uint32_t& b : frame.bits)
                words >> std::hex >> b;
            parsed.frames.push_back(frame);
            parsed.sequence.push_back("frame " + frame.role + " " + std::to_string(int(frame.Value(8))));
        } else if (word == "turn" || word == "take" || word == "sound") {
            parsed.events.push_back(line);
            parsed.sequence.push_back(line);
        } else if (word == "end") {
            parsed.sequence.push_back("end");
        } else if (word == "trailer") {
            parsed.trailer = line.substr(8);
        } else if (word == "fault:") {
            ADD_FAILURE() << line;
        }
    }
    return parsed;
}

inline uint32_t Bits(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

