#!/usr/bin/env python3
"""Checks the game's word and level content.

    tools/check_content.py [--data DIR]

Every level file of the pack list parses and has sensible values, every level's
tile sets use letters of the alphabet, every tile set of a palindrome level spells
a palindrome and lets the computer find at least three it may play, the special
levels sit where their rules need them, every dealing and opponent word is a
dictionary word, no blocked word is dealt or played by the computer, and the
alphabet and the arcade curves are well formed. Prints one line per problem and exits with status 1 if there is any.
"""
import argparse
import json
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True

INT_KEYS = ("type", "PlayerMaxHealth", "NumTiles", "MinLettersUsed", "MaxLettersUsed", "TileRefreshTime",
            "RandomTileLengthsMin", "RandomTileLengthsMax", "AIDifficulty", "GameTimer", "ModeKillXTroops")
BOOL_KEYS = ("HurtOnFailed", "SuddenDeath", "UniqueWordsOnly", "SingleLaneOnly", "RandomTileLengths",
             "RequiresPalindrome", "EasyMode")
STRING_KEYS = ("id", "letters", "LevelName", "StoryPrefab", "Enemy_House", "Enemy_Fence", "Player_House",
               "Player_Fence", "CustomBoard", "ChapterIcon")
# Where a special rule needs its level: game level number -> id.
SPECIAL_AT = {7: "sipapislevel_1034301", 10: "level10twoletyterwordsonely10102393",
              13: "thefinalcountdowndananaaanah"}
SPECIAL_ANYWHERE = ("1234fishflu", "zombieslevel9988", "levelChapter_deathXXXXX")
CURVES = ("NumberofTiles", "TileRefreshTimer", "TroopSpeed", "EnemyTroopDamageMultipler",
          "PlayerTakeDamageMultipler", "AIDifficulty")
TROOP_SPEED_CAP = 1.25
SEARCH_FRAME_BUDGET = 90
# The computer plays one fewer than it finds: three found means it plays in every deal.
PALINDROMES_PER_DEAL = 3


class Checker:
    def __init__(self, data):
        self.data = data
        self.problems = []
        self.palindromes = []

    def fail(self, where, text):
        self.problems.append(f"{where}: {text}")

    def path(self, resource):
        p = os.path.join(self.data, resource)
        if os.path.exists(p):
            return p
        for ext in (".json", ".txt", ".csv"):
            if os.path.exists(p + ext):
                return p + ext
        return None

    def read_lines(self, resource):
        p = self.path(resource)
        if not p:
            self.fail(resource, "missing")
            return []
        with open(p, encoding="utf-8") as f:
            return [line.replace("\r", "").strip().lower() for line in f.read().split("\n")]

    # ------------------------------------------------------------------ alphabet
    def check_alphabet(self):
        p = self.path("alphabet.csv")
        if not p:
            self.fail("alphabet.csv", "missing")
            return set()
        text = open(p, encoding="utf-8").read()
        if text.endswith("\n"):
            self.fail("alphabet.csv", "ends in an empty line")
        letters = set()
        for i, line in enumerate(text.rstrip("\n").split("\n")):
            fields = line.split(",")
            if len(fields) < 4:
                self.fail("alphabet.csv", f"line {i + 1} has {len(fields)} fields, needs 4")
                continue
            try:
                score, index, _count = (int(x) for x in fields[1:4])
            except ValueError:
                self.fail("alphabet.csv", f"line {i + 1} has a field that is not a whole number")
                continue
            if index != i:
                self.fail("alphabet.csv", f"line {i + 1} has index {index}, must be {i}")
            if not 1 <= score <= 10:
                self.fail("alphabet.csv", f"letter {fields[0]} scores {score}, outside 1..10")
            letters.add(fields[0].lower())
        if letters != set("abcdefghijklmnopqrstuvwxyz"):
            self.fail("alphabet.csv", "must hold the 26 letters a to z")
        return letters

    # ------------------------------------------------------------------ words
    def check_words(self):
        dictionary = {w for w in self.read_lines("Words/fulldictionary") if w}
        if len(dictionary) < 100_000:
            self.fail("Words/fulldictionary", f"only {len(dictionary)} words; expected at least 100000")
        import make_words  # the blocklist rules live with the generator
        exact, prefixes = make_words.read_blocklist(os.path.join(HERE, "word-blocklist.txt"))

        def check_list(resource, lengths=None, exact_length=None, palindromes=False):
            words = [w for w in self.read_lines(resource) if w]
            if not words:
                self.fail(resource, "is empty")
            for w in words:
                if w not in dictionary:
                    self.fail(resource, f"'{w}' is not in the dictionary")
                if w in exact or w.startswith(prefixes):
                    self.fail(resource, f"'{w}' is on the blocklist")
                if lengths and len(w) not in lengths:
                    self.fail(resource, f"'{w}' has {len(w)} letters")
                if exact_length and len(w) != exact_length:
                    self.fail(resource, f"'{w}' is filed under {exact_length} letters")
                if palindromes and w != w[::-1]:
                    self.fail(resource, f"'{w}' is not a palindrome")
            return words

        normal = check_list("Words/normalanagrams", lengths=range(3, 10))
        check_list("Words/easyanagrams", lengths=range(3, 8))
        frames = 2  # lengths 0 and 1 have no list but still cost a frame each
        for n in range(2, 16):
            words = check_list(f"Words/listofwords_{n}", exact_length=n)
            frames += math.ceil(len(words) / 100) + 1
        if frames > SEARCH_FRAME_BUDGET:
            self.fail("Words/listofwords_*", f"the opponent's search takes {frames} frames, budget {SEARCH_FRAME_BUDGET}")
        self.palindromes = check_list("Words/listofwords_palindrome", palindromes=True)
        for n in range(3, 10):
            if not any(len(w) == n for w in normal):
                self.fail("Words/normalanagrams", f"no word of {n} letters to deal")

    # ------------------------------------------------------------------ levels
    def board_pictures(self):
        """Ids of the board pictures, or None while the board art is not there."""
        p = self.path("art/battle/gameboard")
        if not p:
            return None
        try:
            assets = json.load(open(p, encoding="utf-8")).get("GameBoardAssets", [])
            return {a.get("id") for a in assets if isinstance(a, dict)}
        except (ValueError, AttributeError) as e:
            self.fail("art/battle/gameboard.json", f"is not valid: {e}")
            return None

    def check_level(self, resource, letters, icons, story):
        p = self.path(resource)
        if not p:
            self.fail(resource, "missing")
            return None
        try:
            level = json.load(open(p, encoding="utf-8"))
        except (ValueError, UnicodeDecodeError) as e:
            self.fail(resource, f"is not valid JSON: {e}")
            return None
        if not isinstance(level, dict):
            self.fail(resource, "is not a JSON object")
            return None

        def typed(key, kinds, name):
            if key in level and (not isinstance(level[key], kinds) or isinstance(level[key], bool) != (bool in kinds)):
                self.fail(resource, f"\"{key}\" must be {name}")

        for k in INT_KEYS:
            typed(k, (int,), "a whole number")
        for k in BOOL_KEYS:
            typed(k, (bool,), "true or false")
        for k in STRING_KEYS:
            typed(k, (str,), "a string")
        if "TroopSpeed" in level and (isinstance(level["TroopSpeed"], bool) or not isinstance(level["TroopSpeed"], (int, float))):
            self.fail(resource, "\"TroopSpeed\" must be a number")
        g = lambda k, d=0: level.get(k, d) if not isinstance(level.get(k, d), bool) or isinstance(d, bool) else d

        if not level.get("id"):
            self.fail(resource, "has no id")
        if g("type") not in (0, 1, 2):
            self.fail(resource, "\"type\" must be 0, 1 or 2")
        if not level.get("LevelName"):
            self.fail(resource, "has no LevelName")
        if story and not level.get("StoryPrefab"):
            self.fail(resource, "a story level needs a StoryPrefab")
        if story and not level.get("CustomBoard"):
            self.fail(resource, "a story level picks its board (CustomBoard)")
        if g("PlayerMaxHealth") <= 0:
            self.fail(resource, "PlayerMaxHealth must be above 0")
        if g("TileRefreshTime") <= 0:
            self.fail(resource, "TileRefreshTime must be above 0")
        nt = g("NumTiles")
        if not 3 <= nt <= 9:
            self.fail(resource, f"NumTiles {nt} outside 3..9")
        lo, hi = g("MinLettersUsed"), g("MaxLettersUsed")
        if lo < 0 or (hi > 0 and hi < lo):
            self.fail(resource, f"letter limits {lo}..{hi} admit no word")
        if hi > 0 and lo > 9:
            self.fail(resource, "MinLettersUsed is longer than any deal")
        ts = level.get("TroopSpeed", 0)
        if isinstance(ts, (int, float)) and not 0 < ts <= TROOP_SPEED_CAP:
            self.fail(resource, f"TroopSpeed {ts} outside (0, {TROOP_SPEED_CAP}]")
        if not 0 <= g("AIDifficulty") <= 9:
            self.fail(resource, "AIDifficulty outside 0..9")
        if g("GameTimer") < 0 or g("ModeKillXTroops") < 0:
            self.fail(resource, "GameTimer and ModeKillXTroops must not be negative")
        if level.get("RandomTileLengths") is True:
            rmin, rmax = g("RandomTileLengthsMin"), g("RandomTileLengthsMax")
            if not 3 <= rmin < rmax <= 10:
                self.fail(resource, f"random tile counts {rmin} to {rmax} (max excluded) must lie in 3..9")
        if self.pictures is not None:
            for key in ("Enemy_House", "Enemy_Fence", "Player_House", "Player_Fence", "CustomBoard"):
                name = level.get(key, "")
                if isinstance(name, str) and name and name not in self.pictures:
                    self.fail(resource, f"{key} '{name}' is not a board picture of art/battle/gameboard.json")
        icon = level.get("ChapterIcon", "")
        if icon and icon not in icons:
            self.fail(resource, f"ChapterIcon '{icon}' is not a story icon of the pack list")
        if not isinstance(level.get("DisabledPowerups", []), list) or not all(
                isinstance(x, str) for x in level.get("DisabledPowerups", [])):
            self.fail(resource, "DisabledPowerups must be an array of strings")

        words = level.get("words", [])
        if not isinstance(words, list):
            self.fail(resource, "\"words\" must be an array")
            words = []
        for w in words:
            tiles = w.get("word", "") if isinstance(w, dict) else ""
            pieces = tiles.split(",") if isinstance(tiles, str) else []
            if not pieces or not all(pieces):
                self.fail(resource, f"tile set '{tiles}' has an empty tile")
                continue
            if not 1 <= len(pieces) <= 15:
                self.fail(resource, f"tile set '{tiles}' has {len(pieces)} tiles")
            for piece in pieces:
                if piece.lower() not in letters:
                    self.fail(resource, f"tile '{piece}' of '{tiles}' is not a letter of the alphabet")
            if level.get("RequiresPalindrome") is True:
                self.check_palindrome_tiles(resource, level, tiles, pieces)
        return level

    def opponent_max_letters(self, level):
        """The longest word the computer may play on `level` (None: no table to say)."""
        p = self.path("ai/difficulty")
        try:
            table = json.load(open(p, encoding="utf-8")) if p else None
            longest = table["WordLetterCount_Max"]
        except (ValueError, KeyError, TypeError):
            return None
        if not isinstance(longest, list) or not longest:
            return None
        at = max(0, min(len(longest) - 1, level.get("AIDifficulty", 0)))  # table level AIDifficulty + 1
        most = int(longest[at])
        cap = level.get("MaxLettersUsed", 0)
        return min(most, cap) if isinstance(cap, int) and cap > 0 else most

    def check_palindrome_tiles(self, resource, level, tiles, pieces):
        """A palindrome level's tile set spells a palindrome to show, and enough short
        ones that the computer, which keeps one word of what it finds in reserve,
        still plays a few words in every deal."""
        from collections import Counter
        have = Counter(p.lower() for p in pieces)
        shortest = max(1, level.get("MinLettersUsed", 0) if isinstance(level.get("MinLettersUsed"), int) else 0)
        spelled = [w for w in self.palindromes
                   if len(w) >= shortest and not Counter(w) - have]
        if not spelled:
            self.fail(resource, f"tile set '{tiles}' of a palindrome level spells no palindrome")
            return
        longest = self.opponent_max_letters(level)
        findable = [w for w in spelled if longest is None or len(w) <= longest]
        if len(findable) < PALINDROMES_PER_DEAL:
            self.fail(resource, f"tile set '{tiles}' of a palindrome level lets the computer find "
                                f"{len(findable)} palindrome(s) of {shortest} to {longest} letters, "
                                f"needs {PALINDROMES_PER_DEAL}")

    def check_levels(self, letters):
        p = self.path("levels/catalogue")
        if not p:
            self.fail("levels/catalogue.json", "missing")
            return
        try:
            cat = json.load(open(p, encoding="utf-8"))
        except ValueError as e:
            self.fail("levels/catalogue.json", f"is not valid JSON: {e}")
            return
        icons = {i.get("id") for i in cat.get("storyIcons", []) if isinstance(i, dict)}
        ids = {}

        def levels_of(pack):
            return [f for c in pack.get("categories", []) for f in c.get("levels", [])]

        def note_id(level, resource):
            if level and level.get("id"):
                if level["id"] in ids:
                    self.fail(resource, f"id '{level['id']}' is also used by {ids[level['id']]}")
                ids[level["id"]] = resource

        mp = levels_of(cat.get("multiplayer", {}))
        if len(mp) != 1:
            self.fail("levels/catalogue.json", f"the multiplayer pack must have one level, has {len(mp)}")
        for f in mp:
            note_id(self.check_level(f, letters, icons, story=False), f)
        arcade = levels_of(cat.get("arcade", {}))
        if not arcade:
            self.fail("levels/catalogue.json", "the arcade pack has no level")
        for i, f in enumerate(arcade):
            level = self.check_level(f, letters, icons, story=False)
            note_id(level, f)
            if i == 0 and level is not None and level.get("id") != "arcadelevelbasesettings":
                self.fail(f, "the arcade base level must have the id \"arcadelevelbasesettings\"")

        packs = cat.get("story", [])
        if len(packs) < 2:
            self.fail("levels/catalogue.json", "the story needs at least 2 packs")
        number = 0
        for pack in packs:
            if not pack.get("categories"):
                self.fail("levels/catalogue.json", f"story pack '{pack.get('packName')}' has no category")
            for f in levels_of(pack):
                number += 1
                level = self.check_level(f, letters, icons, story=True)
                note_id(level, f)
                want = SPECIAL_AT.get(number)
                if want and (level or {}).get("id") != want:
                    self.fail(f, f"story level {number} must have the id \"{want}\"")
        if number < 13:
            self.fail("levels/catalogue.json", f"the story has {number} levels, needs 13")
        for special in SPECIAL_ANYWHERE:
            if special not in ids:
                self.fail("levels/catalogue.json", f"no level has the id \"{special}\"")

    # ------------------------------------------------------------------ curves
    def check_progression(self):
        p = self.path("progression/matchprogression")
        if not p:
            return  # the built-in curves serve
        try:
            prog = json.load(open(p, encoding="utf-8"))
        except ValueError as e:
            self.fail("progression/matchprogression.json", f"is not valid JSON: {e}")
            return
        for name in CURVES + ("fishfluTroopSpeed",):
            c = prog.get(name)
            if c is None:
                continue
            if not (isinstance(c, list) and len(c) == 4 and all(isinstance(x, (int, float)) for x in c)):
                self.fail("progression/matchprogression.json", f"{name} must be [min, max, increment, seconds]")
                continue
            lo, hi, inc, t = c
            if hi < lo or inc < 0 or t <= 0:
                self.fail("progression/matchprogression.json", f"{name} {c} does not climb")
        tiles = prog.get("NumberofTiles")
        if isinstance(tiles, list) and len(tiles) == 4 and not (3 <= tiles[0] and tiles[1] <= 9):
            self.fail("progression/matchprogression.json", "NumberofTiles must stay within 3..9")

    def run(self):
        self.pictures = self.board_pictures()
        letters = self.check_alphabet()
        self.check_words()
        self.check_levels(letters)
        self.check_progression()
        return self.problems


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--data", default=os.path.join(HERE, "..", "data"))
    args = ap.parse_args()
    problems = Checker(args.data).run()
    for p in problems:
        print(p)
    if problems:
        print(f"check_content: {len(problems)} problem(s)")
        return 1
    print("check_content: all content is fine")
    return 0


if __name__ == "__main__":
    sys.exit(main())
