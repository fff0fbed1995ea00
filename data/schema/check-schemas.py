#!/usr/bin/env python3
"""Checks the JSON Schemas of sondel-cli's rows: each is a valid schema, and every line of its
example file (and of any further JSON Lines files given as TOOL=FILE) passes it.

Usage: check-schemas.py SCHEMA_FOLDER [TOOL=FILE...]. Prints every failure and exits 1 on one."""
import json
import os
import sys

import jsonschema


def main():
    folder = sys.argv[1]
    extra = [argument.split("=", 1) for argument in sys.argv[2:]]
    failures = 0
    checked = 0
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".schema.json"):
            continue
        tool = name[len("sondel-cli-"):-len(".schema.json")]
        with open(os.path.join(folder, name), encoding="utf-8") as source:
            schema = json.load(source)
        try:
            jsonschema.Draft202012Validator.check_schema(schema)
        except jsonschema.SchemaError as error:
            print(f"{name}: not a valid schema: {error.message}")
            failures += 1
            continue
        validator = jsonschema.Draft202012Validator(schema)
        files = [os.path.join(folder, "examples", tool + ".jsonl")] + [path for owner, path in extra if owner == tool]
        for path in files:
            with open(path, encoding="utf-8") as lines:
                for number, line in enumerate(lines, 1):
                    errors = list(validator.iter_errors(json.loads(line)))
                    checked += 1
                    for error in errors:
                        print(f"{path}:{number}: {error.message}")
                        failures += 1
    if failures:
        return 1
    print(f"{checked} lines pass their schemas")
    return 0


if __name__ == "__main__":
    sys.exit(main())
