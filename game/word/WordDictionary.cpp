#include "game/word/WordDictionary.h"

#include <algorithm>

namespace lexiclaw {

std::shared_ptr<const WordDictionary> WordDictionary::Build(std::string_view fullDictText, std::string_view normalAnagramText,
                                                            std::string_view easyAnagramText)
{
    auto dict = std::make_shared<WordDictionary>();
    // Rough sizes from the text length keep rehashing out of the build.
    const size_t estimate = fullDictText.size() / 9 + 16;
    dict->fullDictionary.reserve(estimate);
    dict->sortedToOrigs.reserve(estimate);

    std::vector<const std::string*> inFileOrder;
    inFileOrder.reserve(estimate);
    ForEachWordLine(fullDictText, [&](std::string&& w) {
        // An empty line is no word; letting it in would make an empty selection valid.
        if (w.empty()) return;
        auto [it, added] = dict->fullDictionary.insert(std::move(w));
        if (added) inFileOrder.push_back(&*it);
    });

    auto fileByLength = [](std::string_view text, WordsByLength& out) {
        ForEachWordLine(text, [&](std::string&& w) {
            if (w.size() < size_t(lengthOfNumberedWords)) out[w.size()].push_back(std::move(w));
        });
    };
    fileByLength(normalAnagramText, dict->normalAnagrams);
    fileByLength(easyAnagramText, dict->easyAnagrams);

    // File order keeps every key's words in the order of the dictionary file, so
    // the opponent's candidates come out the same on every run.
    std::string key;
    for (const std::string* w : inFileOrder)
    {
        key = *w;
        std::sort(key.begin(), key.end());
        auto it = dict->sortedToOrigs.find(std::string_view(key));
        if (it == dict->sortedToOrigs.end()) it = dict->sortedToOrigs.emplace(key, std::vector<std::string_view>{}).first;
        it->second.emplace_back(*w);
    }
    return dict;
}

} // namespace lexiclaw
