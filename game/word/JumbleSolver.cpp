#include "game/word/JumbleSolver.h"

#include "engine/core/Engine.h"
#include "engine/core/Jobs.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "game/word/GameController.h"
#include "game/word/StringTools.h"

#include <algorithm>
#include <set>

namespace lexiclaw {

void JumbleSolver::Awake()
{
    if (m_dict)
    {
        loadingComplete = true;
        return;
    }
    engine::Engine* e = engine::Engine::Current();
    if (!e) return;
    auto& res = e->resources();
    // The texts are read here, on the main thread, so the worker touches no engine state.
    auto fullDictText = std::make_shared<std::string>(res.LoadText(m_files.fullDictionaryFile).value_or(""));
    auto normalAnagramText = std::make_shared<std::string>(res.LoadText(m_files.normalAnagramWordFile).value_or(""));
    auto easyAnagramText = std::make_shared<std::string>(res.LoadText(m_files.easyAnagramWordFile).value_or(""));
    if (fullDictText->empty()) engine::Log::Error("[JumbleSolver.Awake] the dictionary '{}' is empty or missing", m_files.fullDictionaryFile);

    engine::Ref<JumbleSolver> self(this);
    e->jobs().Run<std::shared_ptr<const WordDictionary>>(
        [fullDictText, normalAnagramText, easyAnagramText] {
            return WordDictionary::Build(*fullDictText, *normalAnagramText, *easyAnagramText);
        },
        [self](std::shared_ptr<const WordDictionary> dict) {
            JumbleSolver* solver = self.Get();
            if (!solver) return; // the scene went while the build ran
            solver->m_dict = std::move(dict);
            solver->loadingComplete = true;
        });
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
        engine::Log::Warn("[JumbleSolver.GetRandomWord] Not happening: no dealing word of {} letters", numLetters);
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
    ForEachWordLine(*text, [&](std::string&& w) {
        if (w.empty()) return;
        const int at = fileByLength ? int(w.size()) : slot;
        if (w.size() >= size_t(lengthOfNumberedWords))
        {
            engine::Log::Warn("[JumbleSolver.CreateListOfNLetterWords] '{}' in {} is too long for the word lists", w, resource);
            if (fileByLength) return;
        }
        if (at >= 0 && at < lengthOfNumberedWords) m_wordLetterList[size_t(at)].push_back(std::move(w));
    });
}

void JumbleSolver::CreateListOfNLetterWords(bool requirePalindrome)
{
    for (auto& list : m_wordLetterList) list.clear();
    if (requirePalindrome)
    {
        AppendList(m_files.wordsFolder + "listofwords_palindrome", true, 0);
        return;
    }
    for (int n = 2; n < lengthOfNumberedWords; ++n) AppendList(m_files.wordsFolder + "listofwords_" + std::to_string(n), false, n);
}

std::vector<std::string> JumbleSolver::PeelWords(const WordDictionary& dict, std::string_view letters, int minLetters,
                                                 int maxLetters, engine::Random& random, bool logWords)
{
    const int m = minLetters;
    const int u = std::max(maxLetters, m);
    const std::string tiles = StringTools::ToLower(sorted(letters));

    // Keys are recorded at most once each, however many passes reach them.
    std::set<std::string> keys;
    std::string pile;
    for (int pass = 0; pass < kPeelPasses; ++pass)
    {
        pile = tiles;
        while (int(pile.size()) > m)
        {
            if (int(pile.size()) <= u) keys.insert(pile);
            pile.erase(size_t(random.Range(0, int(pile.size()))), 1);
        }
    }

    std::vector<std::string> result;
    for (const std::string& key : keys)
    {
        const auto* words = dict.WordsForKey(key);
        if (!words) continue;
        for (std::string_view w : *words)
        {
            if (logWords) engine::Log::Debug("[JumbleSolver.CreateAIWordList] {}", w);
            result.emplace_back(w);
        }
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

engine::Routine JumbleSolver::FillEntireWordList(std::string letters, int maxLetters, std::vector<std::string>& wordList)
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
