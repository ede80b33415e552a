#pragma once
// Player files for the benchmarks, built byte by byte by their layout: "Users.dat" of many
// riders, each with a name, the image pack "default" and the progress of one pack.
#include <cstdint>
#include <cstdio>
#include <string>

struct Bytes {
    void U32(uint32_t v)
    {
        for (int i = 0; i < 4; i++)
            data.push_back(char(v >> (8 * i)));
    }
    void Zeros(size_t n) { data.append(n, '\0'); }
    // UTF-16LE units of an ASCII text with its NUL.
    void Text(const std::string& s)
    {
        for (char c : s) {
            data.push_back(c);
            data.push_back('\0');
        }
        Zeros(2);
    }
    std::string data;
};

inline std::string Numbered(const char* prefix, int i)
{
    char text[64];
    std::snprintf(text, sizeof text, "%s%06d", prefix, i);
    return text;
}

// Riders "Rider000000" on; rider i has done levelsDone(i) levels of the pack, and stands there.
template <class Done>
std::string UsersFile(int riders, const std::string& progress, Done levelsDone)
{
    Bytes b;
    const std::string pack = "default";
    for (int i = 0; i < riders; i++) {
        const std::string name = Numbered("Rider", i);
        b.U32(uint32_t(i));
        b.U32(0x3F800000u);  // volume 1.0
        for (int k = 0; k < 6; k++)
            b.data.push_back(char(k % 2));
        b.U32(uint32_t(name.size() + 1));
        b.U32(uint32_t(pack.size() + 1));
        b.U32(0);
        b.U32(0);
        for (uint32_t key : {37u, 39u, 38u, 40u, 13u, 193u})
            b.U32(key);
        b.Text(name);
        b.Text(pack);
        b.U32(1);
        b.U32(uint32_t(progress.size() + 1));
        b.Text(progress);
        b.U32(uint32_t(levelsDone(i)));
        b.U32(uint32_t(levelsDone(i)));
        b.U32(0);
    }
    return b.data;
}
