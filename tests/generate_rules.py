#!/usr/bin/env python3
"""Rules files made from one by a change each, as a learner's edits make them.

usage: generate_rules.py RULES_FILE SEED COUNT FOLDER

Writes FOLDER/generated-K.rules for K from 1 to COUNT, each the rows of RULES_FILE with
one change: two rows swapped, a condition added, dropped or negated, an event changed, a
row deleted, or a row duplicated with one of those changes. Prints a line a file that
says its change. The same seed makes the same files.
"""

import random
import re
import sys

TERMS = [
    "motor_running", "door_open", "door_half", "door_closed", "door_closing", "going_up",
    "request_here_up", "request_here_down", "request_above", "request_below",
    "other_way_here", "floor_0", "floor_3", "floor_6", "nearer_above", "nearer_below",
]
EVENTS = [
    "nothing", "doorclosed2half_up", "doorclosed2half_down", "doorhalf2open_up",
    "doorhalf2open_down", "dooropen2half", "doorhalf2closed", "motorwinds", "motorunwinds",
    "motorstopsserverequest", "motorstopsnorequest", "changesdirectionup_currentfloor",
    "changesdirectionup_upfloor", "changesdirectiondown_currentfloor",
    "changesdirectiondown_downfloor",
]
ROW = re.compile(r"^(\w+): (.*?) -> (\w+)$")


def read_rows(path):
    rows = []
    with open(path, encoding="utf-8") as file:
        for line in file:
            match = ROW.match(line.rstrip("\n"))
            if match:
                conditions = [c.strip() for c in match.group(2).split(",") if c.strip()]
                rows.append([match.group(1), conditions, match.group(3)])
    return rows


def term_of(condition):
    return condition[4:] if condition.startswith("not ") else condition


def change_row(row, pick):
    """Changes a row in place; says how."""
    name, conditions, event = row
    kinds = ["add", "event"] + (["drop", "negate"] if conditions else [])
    kind = pick.choice(kinds)
    if kind == "add":
        used = {term_of(c) for c in conditions}
        term = pick.choice([t for t in TERMS if t not in used])
        condition = term if pick.random() < 0.5 else "not " + term
        conditions.insert(pick.randrange(len(conditions) + 1), condition)
        return f"{name}: condition '{condition}' added"
    if kind == "drop":
        dropped = conditions.pop(pick.randrange(len(conditions)))
        return f"{name}: condition '{dropped}' dropped"
    if kind == "negate":
        at = pick.randrange(len(conditions))
        old = conditions[at]
        conditions[at] = term_of(old) if old.startswith("not ") else "not " + old
        return f"{name}: condition '{old}' negated"
    row[2] = pick.choice([e for e in EVENTS if e != event])
    return f"{name}: event {event} changed to {row[2]}"


def generate(rows, pick):
    rows = [[name, list(conditions), event] for name, conditions, event in rows]
    change = pick.choice(["swap", "row", "row", "row", "delete", "duplicate"])
    if change == "swap":
        a, b = pick.sample(range(len(rows)), 2)
        rows[a], rows[b] = rows[b], rows[a]
        said = f"rows {rows[b][0]} and {rows[a][0]} swapped"
    elif change == "row":
        said = change_row(rows[pick.randrange(len(rows))], pick)
    elif change == "delete":
        said = f"row {rows.pop(pick.randrange(len(rows)))[0]} deleted"
    else:
        at = pick.randrange(len(rows))
        copy = [rows[at][0] + "_again", list(rows[at][1]), rows[at][2]]
        said = "duplicated, " + change_row(copy, pick)
        rows.insert(at + pick.choice([0, 1]), copy)
    return rows, said


def main():
    if len(sys.argv) != 5:
        sys.stderr.write(__doc__.split("\n\n")[1] + "\n")
        return 2
    path, seed, count, folder = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    pick = random.Random(seed)
    original = read_rows(path)
    for number in range(1, count + 1):
        rows, said = generate(original, pick)
        name = f"{folder}/generated-{number}.rules"
        with open(name, "w", encoding="utf-8") as file:
            for row_name, conditions, event in rows:
                listed = ", ".join(conditions) + " " if conditions else ""
                file.write(f"{row_name}: {listed}-> {event}\n")
        print(f"generated-{number}.rules: {said}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
