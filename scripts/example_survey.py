#!/usr/bin/python3
"""Writes examples/cobb_river_autumn_survey.ovl: the autumn deck run with known changes
(CBOD decay +35 %, sediment oxygen demand -30 %), sampled at the summer survey's stations,
with seeded measurement scatter. Run from the source folder with the package on PYTHONPATH."""

import random

import halveron

CHANGES = {"COXY": 35.0, "SEDI": -30.0}
STATIONS = [28.0, 25.0, 22.0, 19.5, 17.0, 15.5, 13.0, 11.0, 9.0, 7.0, 5.0, 3.0, 1.0]
# record, profile column, scatter of the mean, half range of a station
QUANTITIES = [(5, "dissolved_oxygen", 0.10, 0.35), (6, "carbonaceous_bodu", 0.15, 0.50)]


def main():
    deck = halveron.Deck.read("examples/cobb_river_autumn.dat")
    profiles = deck.run(parameters=CHANGES).profiles.set_index("mile")
    rng = random.Random(1027)
    lines = []
    for k, mile in enumerate(STATIONS, start=1):
        lines.append(f"STA     A{k:02d}{mile:21.2f}")
        for record, column, scatter, half in QUANTITIES:
            mean = max(0.0, float(profiles.loc[mile, column]) + rng.gauss(0.0, scatter))
            low = max(0.0, mean - half)
            lines.append(f"{record:02d}{low:13.2f}{mean:10.2f}{mean + half:10.2f}")
    with open("examples/cobb_river_survey.ovl") as summer:
        lines += [l.rstrip("\n") for l in summer if l.startswith(("STD", "MRK", "SEG", "END"))]
    with open("examples/cobb_river_autumn_survey.ovl", "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
