#include "game/word/WordDictionary.h"

#include <xxhash.h>

#include <algorithm>
#include <bit>
#include <cstring>

namespace lexiclaw
{

namespace
{

uint64_t HashOf(std::string_view s)
{
    return XXH3_64bits(s.data(), s.size());
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// Sorts a word's letters. Words of plain a-z letters, almost all of them, are
// counted and written back a letter at a time without a branch per letter pair;
// comparison sorting them was half of the build.
void SortLetters(char* first, char* last)
{
    constexpr ptrdiff_t kMaxCounted = 64;
    const ptrdiff_t n = last - first;
    if (n < 2) return;
    uint8_t counts[26] = {};
    bool plain = n <= kMaxCounted;
    for (const char* p = first; plain && p < last; ++p)
    {
        const unsigned k = unsigned(uint8_t(*p)) - unsigned('a');
        if (k >= 26 || counts[k] == 8)
            plain = false;
        else
            ++counts[k];
    }
    if (!plain)
    {
        std::sort(first, last);
        return;
    }
    // Each letter's run is written as a full 8 bytes and the cursor moves on by
    // its count, so the scratch has room for the last run's overhang.
    char sorted[kMaxCounted + 8];
    char* out = sorted;
    for (unsigned k = 0; k < 26; ++k)
    {
        const uint64_t run = 0x0101010101010101ULL * uint64_t('a' + k);
        std::memcpy(out, &run, 8);
        out += counts[k];
    }
    std::memcpy(first, sorted, size_t(n));
}

} // namespace

std::shared_ptr<const WordDictionary> WordDictionary::Build(std::string_view fullDictText,
                                                            std::string_view normalAnagramText,
                                                            std::string_view easyAnagramText)
{
    auto dict = std::make_shared<WordDictionary>();
    WordDictionary& d = *dict;

    // At most one word per line; twice that many slots keeps probes short.
    const size_t lines = size_t(std::count(fullDictText.begin(), fullDictText.end(), '\n')) + 1;
    const size_t slots = std::bit_ceil(lines * 2);
    d.m_mask = slots - 1;
    d.m_text.resize(fullDictText.size() + 1);
    d.m_offset.reserve(lines + 1);
    d.m_offset.push_back(0);
    std::vector<uint64_t> hashes;
    hashes.reserve(lines);

    // First every non-empty line, cleaned straight into the text buffer, with its
    // hash; the table is filled afterwards, when the slots a few words ahead can be
    // fetched while the current one is placed (the table is too big for the cache,
    // and waiting on it was most of the build).
    char* out = d.m_text.data();
    size_t start = 0;
    while (start < fullDictText.size())
    {
        const char* nl = static_cast<const char*>(
            std::memchr(fullDictText.data() + start, '\n', fullDictText.size() - start));
        size_t end = nl ? size_t(nl - fullDictText.data()) : fullDictText.size();
        size_t b = start, e = end;
        while (b < e && IsSpace(fullDictText[b]))
            ++b;
        while (e > b && IsSpace(fullDictText[e - 1]))
            --e;
        char* at = out;
        for (size_t i = b; i < e; ++i)
        {
            const char c = fullDictText[i];
            if (c == '\r') continue;
            *out++ = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
        }
        if (out != at)
        {
            hashes.push_back(HashOf(std::string_view(at, size_t(out - at))));
            *out++ = '\n';
            d.m_offset.push_back(uint32_t(out - d.m_text.data()));
        }
        start = end + 1;
    }
    d.m_text.resize(size_t(out - d.m_text.data()));

    constexpr size_t kAhead = 16;
    size_t count = d.WordCount();
    d.m_wordSlots.assign(slots, kNone);
    // High hash bits beside each slot, for the build only: a slot whose tag differs
    // holds another word, told without reading that word from a far part of memory.
    std::vector<uint16_t> tags(slots);
    auto tagOf = [](uint64_t h) { return uint16_t(h >> 48); };
    std::vector<uint8_t> repeated;
    for (size_t i = 0; i < count; ++i)
    {
        if (i + kAhead < count)
        {
            __builtin_prefetch(&d.m_wordSlots[hashes[i + kAhead] & d.m_mask]);
            __builtin_prefetch(&tags[hashes[i + kAhead] & d.m_mask]);
        }
        const uint16_t tag = tagOf(hashes[i]);
        const std::string_view word = d.Word(i);
        uint64_t slot = hashes[i] & d.m_mask;
        bool repeat = false;
        for (; d.m_wordSlots[slot] != kNone; slot = (slot + 1) & d.m_mask)
        {
            const uint32_t other = d.m_wordSlots[slot];
            if (tags[slot] == tag && d.Word(other) == word)
            {
                repeat = true;
                break;
            }
        }
        if (!repeat)
        {
            d.m_wordSlots[slot] = uint32_t(i);
            tags[slot] = tag;
        }
        else
        {
            if (repeated.empty()) repeated.assign(count, 0);
            repeated[i] = 1;
        }
    }
    if (!repeated.empty())
    {
        // A word listed twice keeps its first place; the later copies leave the text
        // and the words after them move up.
        std::vector<uint32_t> newIndex(count, kNone);
        std::string text;
        text.reserve(d.m_text.size());
        std::vector<uint32_t> offsets{0};
        size_t kept = 0;
        for (size_t i = 0; i < count; ++i)
        {
            if (repeated[i]) continue;
            text.append(d.m_text, d.m_offset[i], d.m_offset[i + 1] - d.m_offset[i]);
            offsets.push_back(uint32_t(text.size()));
            hashes[kept] = hashes[i];
            newIndex[i] = uint32_t(kept++);
        }
        for (uint32_t& w : d.m_wordSlots)
            if (w != kNone) w = newIndex[w];
        d.m_text = std::move(text);
        d.m_offset = std::move(offsets);
        count = kept;
    }

    // Keys sit at the same offsets as their words: sort each word's copy in place.
    d.m_keyText = d.m_text;
    for (size_t i = 0; i < count; ++i)
    {
        char* first = d.m_keyText.data() + d.m_offset[i];
        char* last = d.m_keyText.data() + d.m_offset[i + 1] - 1;
        SortLetters(first, last);
        hashes[i] = HashOf(d.Key(i));
    }
    d.m_keySlots.assign(slots, kNone);
    std::fill(tags.begin(), tags.end(), uint16_t(0));
    d.m_nextSameKey.assign(count, kNone);
    // Walking backwards and putting each word first in its chain leaves every
    // chain in file order.
    for (size_t i = count; i-- > 0;)
    {
        if (i >= kAhead)
        {
            __builtin_prefetch(&d.m_keySlots[hashes[i - kAhead] & d.m_mask]);
            __builtin_prefetch(&tags[hashes[i - kAhead] & d.m_mask]);
        }
        const uint16_t tag = tagOf(hashes[i]);
        const std::string_view key = d.Key(i);
        uint64_t slot = hashes[i] & d.m_mask;
        for (; d.m_keySlots[slot] != kNone; slot = (slot + 1) & d.m_mask)
        {
            const uint32_t other = d.m_keySlots[slot];
            if (tags[slot] == tag && d.Key(other) == key) break;
        }
        tags[slot] = tag;
        if (d.m_keySlots[slot] == kNone) ++d.m_keyCount;
        d.m_nextSameKey[i] = d.m_keySlots[slot];
        d.m_keySlots[slot] = uint32_t(i);
    }

    auto fileByLength = [](std::string_view text, WordsByLength& out)
    {
        ForEachWordLine(text,
                        [&](std::string&& w)
                        {
                            if (w.size() < size_t(lengthOfNumberedWords))
                                out[w.size()].push_back(std::move(w));
                        });
    };
    fileByLength(normalAnagramText, d.normalAnagrams);
    fileByLength(easyAnagramText, d.easyAnagrams);
    return dict;
}

size_t WordDictionary::MemoryBytes() const
{
    size_t bytes = m_text.capacity() + m_keyText.capacity() +
                   sizeof(uint32_t) * (m_offset.capacity() + m_wordSlots.capacity() + m_keySlots.capacity() +
                                       m_nextSameKey.capacity());
    for (const auto* lists : {&normalAnagrams, &easyAnagrams})
        for (const auto& list : *lists)
        {
            bytes += list.capacity() * sizeof(std::string);
            for (const auto& w : list)
                if (w.capacity() > 15) bytes += w.capacity() + 1; // longer than the in-place buffer
        }
    return bytes;
}

bool WordDictionary::Contains(std::string_view lowerWord) const
{
    if (m_wordSlots.empty() || lowerWord.empty()) return false;
    for (uint64_t slot = HashOf(lowerWord) & m_mask; m_wordSlots[slot] != kNone; slot = (slot + 1) & m_mask)
        if (Word(m_wordSlots[slot]) == lowerWord) return true;
    return false;
}

uint32_t WordDictionary::FindKey(std::string_view key) const
{
    if (m_keySlots.empty()) return kNone;
    for (uint64_t slot = HashOf(key) & m_mask; m_keySlots[slot] != kNone; slot = (slot + 1) & m_mask)
        if (Key(m_keySlots[slot]) == key) return m_keySlots[slot];
    return kNone;
}

} // namespace lexiclaw
