// Small Standard MIDI Files built byte by byte for the web tests.
export function track(data) {
    const length = data.length;
    return [0x4d, 0x54, 0x72, 0x6b, length >>> 24, (length >>> 16) & 255, (length >>> 8) & 255,
            length & 255, ...data];
}

export function midiFile(division, tracks, format = 1) {
    const header = [0x4d, 0x54, 0x68, 0x64, 0, 0, 0, 6, 0, format, 0, tracks.length,
                    division >>> 8, division & 255];
    return Uint8Array.from([...header, ...tracks.flatMap(track)]);
}

export const endOfTrack = [0x00, 0xff, 0x2f, 0x00];

// Division 96, notes 24 ticks apart: the optimal resolution is 4.
export const song = midiFile(96, [[0x00, 0x90, 0x3c, 0x64, 0x18, 0x80, 0x3c, 0x00, 0x18, 0x90,
                                   0x3e, 0x64, 0x30, 0x80, 0x3e, 0x00, ...endOfTrack]]);
