#!/usr/bin/env python3
"""Writes data/definitions/definitions.txt: one short WordNet gloss per word of the
game's dictionary, for the end screen's Words page.

Reads Debian's wordnet-base files (/usr/share/wordnet) and data/Words/fulldictionary.txt.
The output is deterministic: the same WordNet release and word lists give the same
bytes, so `--check` can tell a stale or missing file from a current one.

    python3 tools/make_definitions.py            # regenerate
    python3 tools/make_definitions.py --check    # status 1 if the file is stale or missing

Each line reads "word<TAB>gloss". Words are sorted by byte value so the game can find
one with a binary search over the lines without building a table first. A word that is
a regular inflection of another listed word with the same gloss is left out: the game
strips the ending and finds the base form (the same rules as `inflection_bases`).
"""

import argparse
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT_WORDNET = "/usr/share/wordnet"
DEFAULT_OUT = os.path.join(ROOT, "data", "definitions", "definitions.txt")
DICTIONARY = os.path.join(ROOT, "data", "Words", "fulldictionary.txt")

# Order used when no sense of a word is tagged in WordNet's concordance counts.
POS_FILES = [("noun", "1"), ("verb", "2"), ("adj", "3"), ("adv", "4")]
MAX_GLOSS = 96


def short_vowel_stem(stem):
    vowels = "aeiou"
    return (len(stem) >= 3 and stem[-1] not in vowels + "wxy" and stem[-2] in vowels
            and stem[-3] not in vowels)


def inflection_bases(word):
    """Base forms a regular English inflection of `word` may come from, most likely
    first. Kept in step with the game's lookup (game/match/WordDefinitions.cpp)."""
    out = []

    def add(base):
        if len(base) >= 2 and base not in out:
            out.append(base)

    if word.endswith("ies") and len(word) > 4:
        add(word[:-3] + "y")
    if word.endswith("es") and len(word) > 3 and word[:-2].endswith(("s", "x", "z", "ch", "sh")):
        add(word[:-2])
    if word.endswith("s") and not word.endswith("ss") and len(word) > 3:
        add(word[:-1])
    if word.endswith("oes") and len(word) > 4:
        add(word[:-2])  # heroes; hoes found hoe just before
    if word.endswith("ied") and len(word) > 4:
        add(word[:-3] + "y")
    for suffix in ("ed", "ing", "er", "est"):
        if word.endswith(suffix) and len(word) > len(suffix) + 2:
            stem = word[: -len(suffix)]
            # hoped -> hope before hop, rated -> rate before rat: a short-vowel stem
            # usually lost its e (doubling marks the other case: hopped).
            if short_vowel_stem(stem):
                add(stem + "e")
            add(stem)
            add(stem + "e")
            if len(stem) >= 2 and stem[-1] == stem[-2]:
                add(stem[:-1])  # doubled consonant: running -> run
            if suffix in ("er", "est") and stem.endswith("i"):
                add(stem[:-1] + "y")  # happier -> happy
    return out


# One term is kept out of this project's files, the glosses included; it is
# written here in two halves so this file keeps to that too. A gloss that uses it
# is said in other words, a headword built on it gets no gloss, and a gloss still
# using it after the rewording is left out rather than shipped. "Specific" and
# "specified" stay.
_TERM = "specif" + "ication"
KEPT_OUT = re.compile(r"\bspecificat|\bspecifier", re.IGNORECASE)
REWORDED = (
    ("without " + _TERM, "without saying which"),
    ("make to " + _TERM + "s", "make to order"),
    ("preset " + _TERM + "s", "preset requirements"),
)


def reworded(word, gloss):
    if KEPT_OUT.search(word):
        return ""
    for old, new in REWORDED:
        gloss = gloss.replace(old, new)
    return "" if KEPT_OUT.search(gloss) else gloss


def short_gloss(gloss):
    # The definition comes before the examples ("...; \"example\"") and further
    # clauses; one clause keeps a line of the page readable on a phone.
    text = gloss.split('"', 1)[0]
    text = text.split(";", 1)[0].strip().strip(",").strip()
    if len(text) > MAX_GLOSS:
        cut = text.rfind(" ", 0, MAX_GLOSS - 1)
        text = text[: cut if cut > 0 else MAX_GLOSS - 1].rstrip(",;: ") + "…"
    return text


def read_tag_counts(wordnet):
    """(lemma, ss_type, sense number) -> how often WordNet's concordance tagged it."""
    counts = {}
    path = os.path.join(wordnet, "cntlist.rev")
    if not os.path.exists(path):
        return counts
    with open(path, encoding="latin-1") as f:
        for line in f:
            parts = line.split()
            if len(parts) != 3:
                continue
            key, sense, count = parts
            lemma, rest = key.split("%", 1)
            ss_type = rest[0]
            if ss_type == "5":
                ss_type = "3"  # satellite adjectives count as adjectives
            k = (lemma, ss_type, int(sense))
            counts[k] = counts.get(k, 0) + int(count)
    return counts


def read_senses(wordnet):
    """lemma -> {ss_type: its synset offsets, most frequent first}."""
    senses = {}
    for name, ss_type in POS_FILES:
        with open(os.path.join(wordnet, "index." + name), encoding="latin-1") as f:
            for line in f:
                if line.startswith(" "):
                    continue  # licence header
                parts = line.split()
                lemma = parts[0]
                if not lemma.isascii() or not lemma.isalpha() or not lemma.islower():
                    continue
                p_cnt = int(parts[3])
                synset_cnt = int(parts[2])
                offsets = parts[4 + p_cnt + 2 :]
                if len(offsets) != synset_cnt or not offsets:
                    raise SystemExit(f"index.{name}: unreadable line for {lemma!r}")
                senses.setdefault(lemma, {})[ss_type] = offsets
    return senses


def read_synset(handles, ss_type, offset):
    """The synset's words as written (case kept) and its gloss."""
    f = handles[ss_type]
    f.seek(int(offset))
    line = f.readline().decode("latin-1")
    if not line.startswith(offset) or "|" not in line:
        raise SystemExit(f"data file of type {ss_type}: no synset at {offset}")
    head, gloss = line.split("|", 1)
    fields = head.split()
    w_cnt = int(fields[3], 16)
    words = [fields[4 + 2 * i].split("(", 1)[0] for i in range(w_cnt)]
    return words, gloss.strip()


def common_sense(handles, lemma, ss_type, offsets):
    """The most frequent sense in which `lemma` is a common word, not a name
    (god, not God; dos as the plural of do, not DoS): (sense number, gloss), or None."""
    for number, offset in enumerate(offsets, start=1):
        words, gloss = read_synset(handles, ss_type, offset)
        if lemma in words:
            return number, gloss
    return None


def build(wordnet):
    with open(DICTIONARY, encoding="utf-8") as f:
        words = {w.strip().lower() for w in f if w.strip()}
    wanted = set(words)
    for w in words:
        wanted.update(inflection_bases(w))

    counts = read_tag_counts(wordnet)
    senses = read_senses(wordnet)
    handles = {t: open(os.path.join(wordnet, "data." + n), "rb") for n, t in POS_FILES}
    try:
        glosses = {}
        for lemma in sorted(wanted & senses.keys()):
            candidates = []
            for rank, (_, t) in enumerate(POS_FILES):
                if t not in senses[lemma]:
                    continue
                found = common_sense(handles, lemma, t, senses[lemma][t])
                if found:
                    number, gloss = found
                    candidates.append((counts.get((lemma, t, number), 0), -rank, gloss))
            if not candidates:
                continue  # only names (Acts, AT): the base form or nothing
            # Most tagged sense wins; ties keep noun, verb, adjective, adverb order.
            gloss = reworded(lemma, short_gloss(max(candidates)[2]))
            if gloss:
                glosses[lemma] = gloss
    finally:
        for h in handles.values():
            h.close()

    # Bases are shorter than their inflections, so deciding by length decides every
    # base before the words that fall back on it, exactly as the game will look them up.
    emitted = set()
    for word in sorted(glosses, key=lambda w: (len(w), w)):
        base = next((b for b in inflection_bases(word) if b in emitted), None)
        if base is not None and glosses[base] == glosses[word]:
            continue
        emitted.add(word)
    lines = [f"{w}\t{glosses[w]}\n" for w in sorted(emitted)]
    return "".join(lines).encode("utf-8")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--wordnet", default=DEFAULT_WORDNET)
    parser.add_argument("--out", default=DEFAULT_OUT)
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()

    if not os.path.exists(os.path.join(args.wordnet, "index.noun")):
        print(f"no WordNet database in {args.wordnet}: apt-get install wordnet-base",
              file=sys.stderr)
        return 2
    data = build(args.wordnet)
    if args.check:
        try:
            with open(args.out, "rb") as f:
                current = f.read()
        except FileNotFoundError:
            print(f"{args.out} is missing: run python3 tools/make_definitions.py",
                  file=sys.stderr)
            return 1
        if current != data:
            print(f"{args.out} is stale: run python3 tools/make_definitions.py",
                  file=sys.stderr)
            return 1
        print(f"{args.out} is current ({len(data)} bytes)")
        return 0
    os.makedirs(os.path.dirname(args.out), exist_ok=True)
    tmp = args.out + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, args.out)
    print(f"wrote {args.out}: {data.count(10)} words, {len(data)} bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
