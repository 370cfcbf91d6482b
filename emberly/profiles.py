"""Demo roast profiles, served as Artisan-style .alog files (Python-literal text)."""

import math

# Sampling every 5 s keeps the files small while still looking like a real curve.
_STEP = 5


def _curve(charge, turning, drop, tp_time, fc_time, end_time):
    timex, et, bt = [], [], []
    for t in range(0, end_time + 1, _STEP):
        if t <= tp_time:
            b = charge + (turning - charge) * math.sin(math.pi / 2 * t / tp_time)
        else:
            x = (t - tp_time) / (end_time - tp_time)
            # Decelerating rise: the rate of rise falls off towards the drop.
            b = turning + (drop - turning) * (1 - math.exp(-1.6 * x)) / (1 - math.exp(-1.6))
        e = drop + 25 + 10 * (t / end_time) - 30 * math.exp(-t / 45)
        timex.append(float(t))
        bt.append(round(b, 1))
        et.append(round(e, 1))
    dry = next(i for i, v in enumerate(bt) if i * _STEP > tp_time and v >= 150)
    return timex, et, bt, [0, dry, fc_time // _STEP, 0, 0, 0, len(timex) - 1, 0]


def _profile(title, beans, roast, charge, turning, drop, tp_time, fc_time, end_time):
    timex, et, bt, timeindex = _curve(charge, turning, drop, tp_time, fc_time, end_time)
    return {
        "title": title,
        "beans": beans,
        "roastertype": "Hearthmill demo drum",
        "roastdate": "2024-05-14",
        "weight": [250.0, 212.0, "g"],
        "mode": "C",
        "notes": roast,
        "timeindex": timeindex,
        "timex": timex,
        "temp1": et,  # environment temperature
        "temp2": bt,  # bean temperature
    }


# id -> profile dict; the id is the URL name, the title names the downloaded file.
PROFILES = {
    "ethiopia-light": _profile(
        "Ethiopia Light", "Ethiopia Yirgacheffe, washed", "Light roast, dropped soon after first crack.",
        charge=200, turning=92, drop=204, tp_time=85, fc_time=480, end_time=560,
    ),
    "brazil-medium": _profile(
        "Brazil Medium", "Brazil Cerrado, natural", "Medium roast with a longer development.",
        charge=210, turning=98, drop=216, tp_time=80, fc_time=510, end_time=640,
    ),
}

_cache = {}


def profile_bytes(profile_id):
    """The .alog body for a profile id, or None when there is no such profile."""
    if profile_id not in PROFILES:
        return None
    if profile_id not in _cache:
        # Artisan writes str(dict), so repr gives the same literal form.
        _cache[profile_id] = repr(PROFILES[profile_id]).encode("utf-8")
    return _cache[profile_id]


def download_name(profile_id):
    return PROFILES[profile_id]["title"] + ".alog"
