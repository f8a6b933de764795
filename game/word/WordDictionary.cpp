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
    d.m_wordSlots.assign(slots, kNone);
    d.m_text.reserve(fullDictText.size() + 1);
    d.m_offset.reserve(lines + 1);
    d.m_offset.push_back(0);

    // Each line is cleaned straight into the text buffer, then kept unless it is
    // empty or already there.
    size_t start = 0;
    while (start < fullDictText.size())
    {
        size_t end = fullDictText.find('\n', start);
        if (end == std::string_view::npos) end = fullDictText.size();
        size_t b = start, e = end;
        while (b < e && IsSpace(fullDictText[b]))
            ++b;
        while (e > b && IsSpace(fullDictText[e - 1]))
            --e;
        const size_t at = d.m_text.size();
        for (size_t i = b; i < e; ++i)
        {
            const char c = fullDictText[i];
            if (c == '\r') continue;
            d.m_text.push_back((c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c);
        }
        const std::string_view word(d.m_text.data() + at, d.m_text.size() - at);
        bool keep = !word.empty();
        if (keep)
        {
            uint64_t slot = HashOf(word) & d.m_mask;
            for (; d.m_wordSlots[slot] != kNone; slot = (slot + 1) & d.m_mask)
                if (d.Word(d.m_wordSlots[slot]) == word)
                {
                    keep = false;
                    break;
                }
            if (keep) d.m_wordSlots[slot] = uint32_t(d.m_offset.size() - 1);
        }
        if (keep)
        {
            d.m_text.push_back('\n');
            d.m_offset.push_back(uint32_t(d.m_text.size()));
        }
        else
        {
            d.m_text.resize(at);
        }
        start = end + 1;
    }

    // Keys sit at the same offsets as their words: sort each word's copy in place.
    d.m_keyText = d.m_text;
    const size_t count = d.WordCount();
    for (size_t i = 0; i < count; ++i)
        std::sort(d.m_keyText.begin() + d.m_offset[i], d.m_keyText.begin() + d.m_offset[i + 1] - 1);
    d.m_keySlots.assign(slots, kNone);
    d.m_nextSameKey.assign(count, kNone);
    // Walking backwards and putting each word first in its chain leaves every
    // chain in file order.
    for (size_t i = count; i-- > 0;)
    {
        const std::string_view key = d.Key(i);
        uint64_t slot = HashOf(key) & d.m_mask;
        for (; d.m_keySlots[slot] != kNone; slot = (slot + 1) & d.m_mask)
            if (d.Key(d.m_keySlots[slot]) == key) break;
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
