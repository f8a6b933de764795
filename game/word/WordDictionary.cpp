#include "game/word/WordDictionary.h"

#include <xxhash.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <fstream>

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

// The prebuilt file: this header, then the dictionary's block as it sits in memory.
// Little-endian, as the build machine and the game are the same machine.
constexpr char kMagic[8] = {'L', 'X', 'W', 'O', 'R', 'D', 'S', '\n'};
// Raise whenever the block's layout or the build's rules change, so an old file is
// taken for what it is.
constexpr uint32_t kPrebuiltVersion = 1;

struct PrebuiltHeader
{
    char magic[8];
    uint32_t version;
    uint32_t headerBytes;
    uint64_t sourceHash;
    uint64_t bodyHash;
    uint64_t bodyBytes;
    uint32_t wordCount;
    uint32_t slotCount;
    uint32_t textBytes;
    uint32_t keyCount;
};
static_assert(sizeof(PrebuiltHeader) == 56);

size_t BlockBytes(size_t wordCount, size_t slotCount, size_t textBytes)
{
    return sizeof(uint32_t) * (2 * wordCount + 1 + 2 * slotCount) + 2 * textBytes;
}

} // namespace

std::shared_ptr<const WordDictionary> WordDictionary::Build(std::string_view fullDictText,
                                                            std::string_view normalAnagramText,
                                                            std::string_view easyAnagramText)
{
    // The tables are built in vectors and then moved into the one block.
    std::string text;
    std::vector<uint32_t> offset;
    std::vector<uint32_t> wordSlots;
    std::vector<uint32_t> keySlots;
    std::vector<uint32_t> nextSameKey;
    size_t keyCount = 0;
    auto wordAt = [&](size_t i) -> std::string_view {
        return {text.data() + offset[i], offset[i + 1] - offset[i] - 1};
    };

    // At most one word per line; twice that many slots keeps probes short.
    const size_t lines = size_t(std::count(fullDictText.begin(), fullDictText.end(), '\n')) + 1;
    const size_t slots = std::bit_ceil(lines * 2);
    const uint64_t mask = slots - 1;
    text.resize(fullDictText.size() + 1);
    offset.reserve(lines + 1);
    offset.push_back(0);
    std::vector<uint64_t> hashes;
    hashes.reserve(lines);

    // First every non-empty line, cleaned straight into the text buffer, with its
    // hash; the table is filled afterwards, when the slots a few words ahead can be
    // fetched while the current one is placed (the table is too big for the cache,
    // and waiting on it was most of the build).
    char* out = text.data();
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
            offset.push_back(uint32_t(out - text.data()));
        }
        start = end + 1;
    }
    text.resize(size_t(out - text.data()));

    constexpr size_t kAhead = 16;
    size_t count = offset.size() - 1;
    wordSlots.assign(slots, kNone);
    // High hash bits beside each slot, for the build only: a slot whose tag differs
    // holds another word, told without reading that word from a far part of memory.
    std::vector<uint16_t> tags(slots);
    auto tagOf = [](uint64_t h) { return uint16_t(h >> 48); };
    std::vector<uint8_t> repeated;
    for (size_t i = 0; i < count; ++i)
    {
        if (i + kAhead < count)
        {
            __builtin_prefetch(&wordSlots[hashes[i + kAhead] & mask]);
            __builtin_prefetch(&tags[hashes[i + kAhead] & mask]);
        }
        const uint16_t tag = tagOf(hashes[i]);
        const std::string_view word = wordAt(i);
        uint64_t slot = hashes[i] & mask;
        bool repeat = false;
        for (; wordSlots[slot] != kNone; slot = (slot + 1) & mask)
        {
            const uint32_t other = wordSlots[slot];
            if (tags[slot] == tag && wordAt(other) == word)
            {
                repeat = true;
                break;
            }
        }
        if (!repeat)
        {
            wordSlots[slot] = uint32_t(i);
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
        std::string kept;
        kept.reserve(text.size());
        std::vector<uint32_t> offsets{0};
        size_t keptCount = 0;
        for (size_t i = 0; i < count; ++i)
        {
            if (repeated[i]) continue;
            kept.append(text, offset[i], offset[i + 1] - offset[i]);
            offsets.push_back(uint32_t(kept.size()));
            hashes[keptCount] = hashes[i];
            newIndex[i] = uint32_t(keptCount++);
        }
        for (uint32_t& w : wordSlots)
            if (w != kNone) w = newIndex[w];
        text = std::move(kept);
        offset = std::move(offsets);
        count = keptCount;
    }

    // Keys sit at the same offsets as their words: sort each word's copy in place.
    std::string keyText = text;
    auto keyAt = [&](size_t i) -> std::string_view {
        return {keyText.data() + offset[i], offset[i + 1] - offset[i] - 1};
    };
    for (size_t i = 0; i < count; ++i)
    {
        char* first = keyText.data() + offset[i];
        char* last = keyText.data() + offset[i + 1] - 1;
        SortLetters(first, last);
        hashes[i] = HashOf(keyAt(i));
    }
    keySlots.assign(slots, kNone);
    std::fill(tags.begin(), tags.end(), uint16_t(0));
    nextSameKey.assign(count, kNone);
    // Walking backwards and putting each word first in its chain leaves every
    // chain in file order.
    for (size_t i = count; i-- > 0;)
    {
        if (i >= kAhead)
        {
            __builtin_prefetch(&keySlots[hashes[i - kAhead] & mask]);
            __builtin_prefetch(&tags[hashes[i - kAhead] & mask]);
        }
        const uint16_t tag = tagOf(hashes[i]);
        const std::string_view key = keyAt(i);
        uint64_t slot = hashes[i] & mask;
        for (; keySlots[slot] != kNone; slot = (slot + 1) & mask)
        {
            const uint32_t other = keySlots[slot];
            if (tags[slot] == tag && keyAt(other) == key) break;
        }
        tags[slot] = tag;
        if (keySlots[slot] == kNone) ++keyCount;
        nextSameKey[i] = keySlots[slot];
        keySlots[slot] = uint32_t(i);
    }

    auto dict = std::make_shared<WordDictionary>();
    WordDictionary& d = *dict;
    d.Lay(count, slots, text.size());
    d.m_keyCount = keyCount;
    // The views are read-only; the block is this object's own, filled once here.
    auto* block = reinterpret_cast<char*>(d.m_block.get());
    auto put = [&block](const void* from, size_t bytes)
    {
        if (bytes) std::memcpy(block, from, bytes);
        block += bytes;
    };
    put(offset.data(), offset.size() * sizeof(uint32_t));
    put(wordSlots.data(), slots * sizeof(uint32_t));
    put(keySlots.data(), slots * sizeof(uint32_t));
    put(nextSameKey.data(), count * sizeof(uint32_t));
    put(text.data(), text.size());
    put(keyText.data(), keyText.size());
    d.FileDealingLists(normalAnagramText, easyAnagramText);
    return dict;
}

void WordDictionary::Lay(size_t wordCount, size_t slotCount, size_t textBytes)
{
    m_blockBytes = BlockBytes(wordCount, slotCount, textBytes);
    m_block = std::make_unique_for_overwrite<uint32_t[]>((m_blockBytes + 3) / 4);
    m_wordCount = wordCount;
    m_slotCount = slotCount;
    m_textBytes = textBytes;
    m_mask = slotCount - 1;
    const uint32_t* at = m_block.get();
    m_offset = at;
    at += wordCount + 1;
    m_wordSlots = at;
    at += slotCount;
    m_keySlots = at;
    at += slotCount;
    m_nextSameKey = at;
    at += wordCount;
    m_text = reinterpret_cast<const char*>(at);
    m_keyText = m_text + textBytes;
}

void WordDictionary::FileDealingLists(std::string_view normalAnagramText, std::string_view easyAnagramText)
{
    auto fileByLength = [](std::string_view text, WordsByLength& out)
    {
        // Room for each length first, from the raw line lengths (a line that cleans
        // shorter only leaves a little spare), so the lists never grow and move.
        std::array<size_t, lengthOfNumberedWords> counts{};
        for (size_t start = 0; start < text.size();)
        {
            const char* nl =
                static_cast<const char*>(std::memchr(text.data() + start, '\n', text.size() - start));
            const size_t end = nl ? size_t(nl - text.data()) : text.size();
            size_t length = end - start;
            if (length > 0 && text[end - 1] == '\r') --length;
            if (length < counts.size()) ++counts[length];
            start = end + 1;
        }
        for (size_t i = 0; i < counts.size(); ++i)
            out[i].reserve(counts[i]);
        ForEachWordLine(text,
                        [&](std::string&& w)
                        {
                            if (w.size() < size_t(lengthOfNumberedWords))
                                out[w.size()].push_back(std::move(w));
                        });
    };
    fileByLength(normalAnagramText, normalAnagrams);
    fileByLength(easyAnagramText, easyAnagrams);
}

uint64_t WordDictionary::SourceHash(std::string_view fullDictText)
{
    return HashOf(fullDictText);
}

std::string WordDictionary::Prebuilt(uint64_t sourceHash) const
{
    PrebuiltHeader h{};
    std::memcpy(h.magic, kMagic, sizeof kMagic);
    h.version = kPrebuiltVersion;
    h.headerBytes = sizeof h;
    h.sourceHash = sourceHash;
    h.bodyHash = XXH3_64bits(m_block.get(), m_blockBytes);
    h.bodyBytes = m_blockBytes;
    h.wordCount = uint32_t(m_wordCount);
    h.slotCount = uint32_t(m_slotCount);
    h.textBytes = uint32_t(m_textBytes);
    h.keyCount = uint32_t(m_keyCount);
    std::string bytes(sizeof h + m_blockBytes, '\0');
    std::memcpy(bytes.data(), &h, sizeof h);
    std::memcpy(bytes.data() + sizeof h, m_block.get(), m_blockBytes);
    return bytes;
}

WordDictionary::Loaded WordDictionary::FromPrebuilt(const std::filesystem::path& file,
                                                    uint64_t expectedSourceHash,
                                                    std::string_view normalAnagramText,
                                                    std::string_view easyAnagramText)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) return {nullptr, "it cannot be read"};
    in.seekg(0, std::ios::end);
    const auto fileBytes = in.tellg();
    in.seekg(0, std::ios::beg);
    PrebuiltHeader h{};
    if (fileBytes < std::streamoff(sizeof h) || !in.read(reinterpret_cast<char*>(&h), sizeof h))
        return {nullptr, "it is too short to be a prebuilt dictionary"};
    if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0) return {nullptr, "it is not a prebuilt dictionary"};
    if (h.version != kPrebuiltVersion || h.headerBytes != sizeof h)
        return {nullptr, "it was made by another version of the game"};
    if (h.sourceHash != expectedSourceHash) return {nullptr, "it was made from other word lists"};
    // Sizes first, so that nothing below reads past the bytes there are.
    const uint64_t slots = h.slotCount, words = h.wordCount;
    if (slots == 0 || !std::has_single_bit(slots) || words >= slots || h.keyCount > words ||
        h.bodyBytes != BlockBytes(words, slots, h.textBytes) || uint64_t(fileBytes) - sizeof h != h.bodyBytes)
        return {nullptr, "its sizes do not add up (the file is cut short or damaged)"};

    // The tables go straight from the file into the block they are read from.
    auto dict = std::make_shared<WordDictionary>();
    WordDictionary& d = *dict;
    d.Lay(words, slots, h.textBytes);
    if (!in.read(reinterpret_cast<char*>(d.m_block.get()), std::streamsize(d.m_blockBytes)))
        return {nullptr, "it is cut short"};
    if (XXH3_64bits(d.m_block.get(), d.m_blockBytes) != h.bodyHash)
        return {nullptr, "its checksum does not match (the file is damaged)"};
    d.m_keyCount = h.keyCount;
    d.m_fromPrebuilt = true;

    // A checksum catches damage, not a wrong table; these checks are what keeps every
    // lookup inside the block and every probe and chain walk finite. They run over
    // every entry, so they are written without branches to keep them a fraction of
    // the read.
    if (d.m_offset[0] != 0 || d.m_offset[words] != h.textBytes)
        return {nullptr, "its word offsets are inconsistent"};
    unsigned bad = 0;
    for (size_t i = 0; i < words; ++i)
        bad |= unsigned(d.m_offset[i + 1] <= d.m_offset[i] + 1);
    for (size_t i = 0; i < words && !bad; ++i)
        bad |= unsigned(d.m_text[d.m_offset[i + 1] - 1] != '\n');
    if (bad) return {nullptr, "its word offsets are inconsistent"};
    for (const uint32_t* table : {d.m_wordSlots, d.m_keySlots})
    {
        // An empty slot wraps to 0 and a word index w to w + 1, which must not pass
        // the word count.
        size_t empty = 0;
        for (size_t s = 0; s < slots; ++s)
        {
            const uint32_t shifted = table[s] + 1u;
            empty += shifted == 0;
            bad |= unsigned(shifted > words);
        }
        if (bad) return {nullptr, "its tables point outside the word list"};
        if (empty == 0) return {nullptr, "its tables have no free slot"};
    }
    for (size_t i = 0; i < words; ++i)
    {
        // Each chain runs forward through the file, so it ends.
        const uint32_t next = d.m_nextSameKey[i];
        bad |= unsigned(next != kNone) & (unsigned(next <= i) | unsigned(next >= words));
    }
    if (bad) return {nullptr, "its anagram chains are inconsistent"};

    d.FileDealingLists(normalAnagramText, easyAnagramText);
    return {std::move(dict), {}};
}

size_t WordDictionary::MemoryBytes() const
{
    size_t bytes = m_blockBytes;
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
    if (!m_wordSlots || lowerWord.empty()) return false;
    for (uint64_t slot = HashOf(lowerWord) & m_mask; m_wordSlots[slot] != kNone; slot = (slot + 1) & m_mask)
        if (Word(m_wordSlots[slot]) == lowerWord) return true;
    return false;
}

uint32_t WordDictionary::FindKey(std::string_view key) const
{
    if (!m_keySlots) return kNone;
    for (uint64_t slot = HashOf(key) & m_mask; m_keySlots[slot] != kNone; slot = (slot + 1) & m_mask)
        if (Key(m_keySlots[slot]) == key) return m_keySlots[slot];
    return kNone;
}

} // namespace lexiclaw
