#include "game/word/JumbleSolver.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "game/word/GameController.h"
#include "game/word/StringTools.h"
#include "game/word/WordListLoader.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace lexiclaw
{

void JumbleSolver::Awake()
{
    if (m_dict)
    {
        loadingComplete = true;
        return;
    }
    engine::Engine* e = engine::Engine::Current();
    if (!e) return;
    // The lists are read and built on the loader's own thread, usually long before a
    // match scene is built: the game starts the load at launch and holds the match
    // scene's load until it is done. Waiting here only happens on a path that built
    // a match scene without that hold.
    auto load = WordListLoader::Start(WordListLoader::Resolve(
        *e, m_files.fullDictionaryFile, m_files.normalAnagramWordFile, m_files.easyAnagramWordFile));
    if (!load->Ready())
        engine::Log::Warn("[JumbleSolver.Awake] the word lists are not ready yet; waiting for them");
    m_dict = load->Wait();
    loadingComplete = m_dict != nullptr;
}

bool JumbleSolver::IsAWord(std::string_view v) const
{
    if (!m_dict || v.empty()) return false;
    // Words are short; lower-casing into a stack buffer keeps the lookup allocation-free.
    char buf[64];
    if (v.size() > sizeof buf) return m_dict->Contains(StringTools::ToLower(v));
    for (size_t i = 0; i < v.size(); ++i)
    {
        const char c = v[i];
        buf[i] = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    }
    return m_dict->Contains(std::string_view(buf, v.size()));
}

std::string JumbleSolver::GetRandomWord(int numLetters, bool useEasyWordList)
{
    numLetters = std::clamp(numLetters, 2, lengthOfNumberedWords - 1);
    const auto slot = size_t(numLetters);
    const std::vector<std::string>* list = nullptr;
    if (m_dict && useEasyWordList && !m_dict->easyAnagrams[slot].empty()) list = &m_dict->easyAnagrams[slot];
    if (!list && m_dict && !m_dict->normalAnagrams[slot].empty()) list = &m_dict->normalAnagrams[slot];
    if (!list)
    {
        engine::Log::Warn("[JumbleSolver.GetRandomWord] Not happening: no dealing word of {} letters",
                          numLetters);
        list = &m_wordLetterList[slot];
    }
    if (list->empty())
    {
        engine::Log::Error("[JumbleSolver.GetRandomWord] no word of {} letters in any list", numLetters);
        return {};
    }
    return (*list)[size_t(engine::Random::Default().Range(0, int(list->size())))];
}

void JumbleSolver::AppendList(std::string_view resource, bool fileByLength, int slot)
{
    engine::Engine* e = engine::Engine::Current();
    if (!e || !e->resources().Exists(resource)) return; // a missing list is skipped silently
    const auto text = e->resources().LoadText(resource);
    if (!text) return;
    ForEachWordLine(
        *text,
        [&](std::string&& w)
        {
            if (w.empty()) return;
            const int at = fileByLength ? int(w.size()) : slot;
            if (w.size() >= size_t(lengthOfNumberedWords))
            {
                engine::Log::Warn(
                    "[JumbleSolver.CreateListOfNLetterWords] '{}' in {} is too long for the word lists", w,
                    resource);
                if (fileByLength) return;
            }
            if (at >= 0 && at < lengthOfNumberedWords) m_wordLetterList[size_t(at)].push_back(std::move(w));
        });
}

void JumbleSolver::CreateListOfNLetterWords(bool requirePalindrome)
{
    for (auto& list : m_wordLetterList)
        list.clear();
    if (requirePalindrome)
    {
        AppendList(m_files.wordsFolder + "listofwords_palindrome", true, 0);
        return;
    }
    for (int n = 2; n < lengthOfNumberedWords; ++n)
        AppendList(m_files.wordsFolder + "listofwords_" + std::to_string(n), false, n);
}

std::vector<std::string> JumbleSolver::PeelWords(const WordDictionary& dict, std::string_view letters,
                                                 int minLetters, int maxLetters, engine::Random& random,
                                                 bool logWords)
{
    const int m = minLetters;
    const int u = std::max(maxLetters, m);
    const std::string tiles = StringTools::ToLower(sorted(letters));
    const int n = int(tiles.size());

    // A pile is a set of tile positions. Removing "a uniformly random letter" is
    // removing the k-th remaining position, k drawn from the pile's size, so a step
    // needs no string work. Deals are at most a few dozen tiles; beyond 64 only the
    // first 64 take part.
    const int used = std::min(n, 64);
    // Equal letters are interchangeable: a pile is kept in the form that takes the
    // leftmost tiles of every run of equal letters, so two piles that spell the same
    // key are the same pile.
    std::vector<std::pair<uint64_t, int>> runs; // mask and first position of each repeated letter
    for (int i = 0; i < used;)
    {
        int j = i;
        while (j < used && tiles[size_t(j)] == tiles[size_t(i)])
            ++j;
        if (j - i > 1) runs.emplace_back(((uint64_t(1) << (j - i)) - 1) << i, i);
        i = j;
    }
    auto canonical = [&runs](uint64_t pile)
    {
        for (const auto& [mask, first] : runs)
        {
            const int count = std::popcount(pile & mask);
            pile = (pile & ~mask) | (((uint64_t(1) << count) - 1) << first);
        }
        return pile;
    };
    std::vector<uint64_t> piles;
    piles.reserve(size_t(kPeelPasses) * size_t(std::max(used - m, 0)));
    // Small deals (every real one) mark piles in a bitmap instead of sorting them.
    const bool bitmap = used <= 16;
    std::vector<uint64_t> seen(bitmap ? ((size_t(1) << used) + 63) / 64 : 0, 0);
    const uint64_t full = used == 64 ? ~uint64_t(0) : ((uint64_t(1) << used) - 1);
    for (int pass = 0; pass < kPeelPasses; ++pass)
    {
        uint64_t pile = full;
        int size = used;
        while (size > m)
        {
            if (size <= u)
            {
                const uint64_t c = canonical(pile);
                if (!bitmap)
                    piles.push_back(c);
                else if (!(seen[c >> 6] & (uint64_t(1) << (c & 63))))
                {
                    seen[c >> 6] |= uint64_t(1) << (c & 63);
                    piles.push_back(c);
                }
            }
            int k = random.Range(0, size);
            uint64_t bits = pile;
            while (k-- > 0)
                bits &= bits - 1;          // drop the lowest k set positions
            pile &= ~(bits & (~bits + 1)); // then remove the lowest remaining one
            --size;
        }
    }
    if (!bitmap)
    {
        std::sort(piles.begin(), piles.end());
        piles.erase(std::unique(piles.begin(), piles.end()), piles.end());
    }

    std::vector<std::string> result;
    char key[64];
    for (uint64_t pile : piles)
    {
        size_t len = 0;
        for (int i = 0; i < used; ++i)
            if (pile & (uint64_t(1) << i)) key[len++] = tiles[size_t(i)];
        dict.ForEachWordWithKey(std::string_view(key, len),
                                [&](std::string_view w)
                                {
                                    if (logWords) engine::Log::Debug("[JumbleSolver.CreateAIWordList] {}", w);
                                    result.emplace_back(w);
                                });
    }
    return result;
}

std::vector<std::string> JumbleSolver::CreateAIWordList(std::string_view letters, int maxLetters)
{
    if (!m_dict) return {};
    int minLetters = 0;
    if (const GameController* gc = GameController::Instance())
        minLetters = gc->m_requireUseAllTiles ? gc->m_totalNumTiles : gc->m_minLettersUsed;
    return PeelWords(*m_dict, letters, minLetters, maxLetters, engine::Random::Default(), true);
}

engine::Routine JumbleSolver::FillEntireWordList(std::string letters, int maxLetters,
                                                 std::vector<std::string>& wordList)
{
    const engine::Ref<JumbleSolver> self(this);
    const std::string tileKey = StringTools::ToLower(sorted(letters));
    const int lastLength = std::min(maxLetters, lengthOfNumberedWords - 1);
    for (int length = 0; length <= lastLength; ++length)
    {
        // Looked up again after every frame, by index: the solver may be gone or
        // its lists refilled meanwhile.
        for (size_t i = 0;;)
        {
            const JumbleSolver* solver = self.Get();
            if (!solver) co_return;
            const auto& words = solver->m_wordLetterList[size_t(length)];
            if (i >= words.size()) break;
            const size_t chunkEnd = std::min(words.size(), i + size_t(kWordsPerFrame));
            for (; i < chunkEnd; ++i)
                if (StringTools::IsSubset(words[i], tileKey)) wordList.push_back(words[i]);
            co_await engine::NextFrame();
        }
        co_await engine::NextFrame();
    }
}

std::string JumbleSolver::sorted(std::string_view str)
{
    return StringTools::Alphabetize(str);
}

} // namespace lexiclaw
