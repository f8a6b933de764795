// Makes the prebuilt dictionary at build time: the full word list's lookup tables,
// written once so the game reads them in one go instead of building them at every
// start. The game checks the file's version, checksum and word-list fingerprint and
// builds the tables itself when any of them does not fit.
//
//   lexiclaw-dictionary WORDLIST OUT
#include "game/word/WordDictionary.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: lexiclaw-dictionary WORDLIST OUT\n");
        return 2;
    }
    const std::filesystem::path source = argv[1], out = argv[2];
    std::ifstream in(source, std::ios::binary);
    std::ostringstream text;
    if (!in || !(text << in.rdbuf()))
    {
        std::fprintf(stderr, "lexiclaw-dictionary: cannot read the word list '%s'\n", source.c_str());
        return 1;
    }
    const std::string words = std::move(text).str();
    const auto dict = lexiclaw::WordDictionary::Build(words, {}, {});
    const std::string bytes = dict->Prebuilt(lexiclaw::WordDictionary::SourceHash(words));

    // Written beside the target and renamed over it, so an interrupted build never
    // leaves half a file where the game looks.
    std::error_code ec;
    if (out.has_parent_path()) std::filesystem::create_directories(out.parent_path(), ec);
    const std::filesystem::path partial = out.string() + ".partial";
    {
        std::ofstream file(partial, std::ios::binary | std::ios::trunc);
        if (!file || !file.write(bytes.data(), std::streamsize(bytes.size())) || !file.flush())
        {
            std::fprintf(stderr, "lexiclaw-dictionary: cannot write '%s'\n", partial.c_str());
            return 1;
        }
    }
    std::filesystem::rename(partial, out, ec);
    if (ec)
    {
        std::fprintf(stderr, "lexiclaw-dictionary: cannot move '%s' to '%s': %s\n", partial.c_str(),
                     out.c_str(), ec.message().c_str());
        return 1;
    }
    std::printf("lexiclaw-dictionary: %zu words, %zu anagram keys, %zu bytes -> %s\n", dict->WordCount(),
                dict->KeyCount(), bytes.size(), out.c_str());
    return 0;
}
