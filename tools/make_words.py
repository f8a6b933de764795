#!/usr/bin/env python3
"""Builds the game's word files and alphabet from Debian's SCOWL word lists.

    tools/make_words.py [--scowl /usr/share/dict/scowl] [--out data]

Writes, under the output folder:
  Words/fulldictionary.txt       every lower-case a-z word of SCOWL sizes 10 to 70
  Words/normalanagrams.txt       common words (sizes 10 to 35), 3 to 9 letters: dealt as tiles
  Words/easyanagrams.txt         very common words (sizes 10 and 20), 3 to 7 letters
  Words/listofwords_N.txt        N = 2..15: the words the computer opponent scans
  Words/listofwords_palindrome.txt
  alphabet.csv                   letter,score,index,count with scores from letter rarity

The output is deterministic: the same SCOWL release gives the same files, byte
for byte, so a diff after regenerating shows only real changes.
"""
import argparse
import hashlib
import math
import os
import re
import sys

# American spelling plus the spelling-neutral words. Sizes follow SCOWL: 10 is the
# most common English, 70 a large desk dictionary; 80 and above are full of rare
# and archaic words that would frustrate players when the computer plays them.
SPELLINGS = ("english", "american")
DICTIONARY_SIZES = (10, 20, 35, 40, 50, 55, 60, 70)
NORMAL_DEAL_SIZES = (10, 20, 35)
EASY_DEAL_SIZES = (10, 20)
NUMBERED_SIZES = (10, 20, 35, 40, 50)
PALINDROME_SIZES = (10, 20, 35, 40, 50, 55, 60, 70)

NORMAL_DEAL_LENGTHS = range(3, 10)
EASY_DEAL_LENGTHS = range(3, 8)

# The computer opponent's full search walks listofwords_0..15 at 100 words a frame
# with one more frame per length. These caps keep that walk within 1.5 s at 60 fps
# (checked below), so the opponent has its words soon after every deal.
NUMBERED_CAPS = {2: 100, 3: 600, 4: 1000, 5: 1100, 6: 1100, 7: 900, 8: 700, 9: 500,
                 10: 300, 11: 200, 12: 100, 13: 100, 14: 100, 15: 100}
SEARCH_FRAME_BUDGET = 90  # 1.5 s at 60 fps
SEARCH_LENGTH_SLOTS = 16
WORDS_PER_FRAME = 100

WORD_RE = re.compile(r"^[a-z]+$")
VOWELS = set("aeiouy")


def read_scowl(folder, sizes):
    """Lower-case a-z words of the given sizes, mapped to the smallest size they occur in."""
    words = {}
    for size in sizes:
        for spelling in SPELLINGS:
            path = os.path.join(folder, f"{spelling}-words.{size}")
            if not os.path.exists(path):
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                for line in f:
                    w = line.strip()
                    if WORD_RE.match(w) and w not in words:
                        words[w] = size
    return words


def read_blocklist(path):
    exact, prefixes = set(), []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip().lower()
            if not line or line.startswith("#"):
                continue
            if line.endswith("*"):
                prefixes.append(line[:-1])
            else:
                exact.add(line)
                for suffix in ("s", "es", "ed", "ing"):
                    exact.add(line + suffix)
    return exact, tuple(prefixes)


def stable_key(word):
    # A fixed pseudo-random order, so capped lists are a fair sample of every
    # letter rather than the alphabet's first words.
    return hashlib.sha1(word.encode()).hexdigest()


def write_lines(path, words):
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(words))
        f.write("\n")


def alphabet_rows(words):
    """letter, score 1..10 by rarity, index, count (tiles per 100 by frequency)."""
    freq = {chr(c): 0 for c in range(ord("a"), ord("z") + 1)}
    for w in words:
        for ch in w:
            freq[ch] += 1
    total = sum(freq.values())
    top = max(freq.values())
    rows = []
    for i, letter in enumerate(sorted(freq)):
        share = freq[letter] / total
        # Each halving of a letter's frequency below the most common one costs
        # about 1.75 points: e, s, i, a score 1, q and z reach 10.
        ratio = top / max(freq[letter], 1)
        score = max(1, min(10, round(1.75 * math.log2(ratio) - 0.3)))
        count = max(1, round(share * 100))
        rows.append((letter, score, i, count))
    return rows


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--scowl", default="/usr/share/dict/scowl")
    ap.add_argument("--out", default=os.path.join(os.path.dirname(__file__), "..", "data"))
    ap.add_argument("--blocklist", default=os.path.join(os.path.dirname(__file__), "word-blocklist.txt"))
    args = ap.parse_args()

    if not os.path.isdir(args.scowl):
        sys.exit(f"make_words: no SCOWL lists at {args.scowl} (apt-get install scowl)")

    exact, prefixes = read_blocklist(args.blocklist)

    def allowed(w):
        # Vowel-less strings in SCOWL are letter plurals and interjections (ts, psst);
        # they make poor tile sets and odd opponent words.
        return w not in exact and not w.startswith(prefixes) and not VOWELS.isdisjoint(w)

    dictionary = read_scowl(args.scowl, DICTIONARY_SIZES)
    if len(dictionary) < 100_000:
        sys.exit(f"make_words: only {len(dictionary)} dictionary words; expected at least 100000")

    def pick(sizes, lengths):
        return sorted(w for w, s in dictionary.items()
                      if s in sizes and len(w) in lengths and allowed(w))

    normal = pick(NORMAL_DEAL_SIZES, NORMAL_DEAL_LENGTHS)
    easy = pick(EASY_DEAL_SIZES, EASY_DEAL_LENGTHS)

    numbered = {}
    for n, cap in NUMBERED_CAPS.items():
        pool = [w for w, s in dictionary.items() if s in NUMBERED_SIZES and len(w) == n and allowed(w)]
        pool.sort(key=lambda w: (dictionary[w], stable_key(w)))
        numbered[n] = sorted(pool[:cap])

    palindromes = sorted(w for w, s in dictionary.items()
                         if s in PALINDROME_SIZES and len(w) >= 2 and w == w[::-1] and allowed(w))

    frames = sum(math.ceil(len(numbered.get(n, [])) / WORDS_PER_FRAME) + 1
                 for n in range(SEARCH_LENGTH_SLOTS))
    if frames > SEARCH_FRAME_BUDGET:
        sys.exit(f"make_words: the opponent's search would take {frames} frames (budget {SEARCH_FRAME_BUDGET})")

    words_dir = os.path.join(args.out, "Words")
    os.makedirs(words_dir, exist_ok=True)
    write_lines(os.path.join(words_dir, "fulldictionary.txt"), sorted(dictionary))
    write_lines(os.path.join(words_dir, "normalanagrams.txt"), normal)
    write_lines(os.path.join(words_dir, "easyanagrams.txt"), easy)
    for n, words in numbered.items():
        write_lines(os.path.join(words_dir, f"listofwords_{n}.txt"), words)
    write_lines(os.path.join(words_dir, "listofwords_palindrome.txt"), palindromes)

    rows = alphabet_rows(normal)
    with open(os.path.join(args.out, "alphabet.csv"), "w", encoding="utf-8", newline="\n") as f:
        # No line feed after the last line: every line of the file is a tile kind.
        f.write("\n".join(f"{l},{s},{i},{c}" for l, s, i, c in rows))

    print(f"dictionary {len(dictionary)}, normal {len(normal)}, easy {len(easy)}, "
          f"numbered {sum(len(v) for v in numbered.values())} "
          f"({', '.join(f'{n}:{len(v)}' for n, v in numbered.items())}), "
          f"palindromes {len(palindromes)}, opponent search {frames} frames")
    print("alphabet " + " ".join(f"{l}{s}" for l, s, _, _ in rows))


if __name__ == "__main__":
    main()
