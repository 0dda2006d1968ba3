// The device's codes as the driver's values: the trays (the items of each tray and its
// paper-source value), the paper sizes (also the sizes fed turned), the media and the
// installable options the device reports over the bidirectional channel.
#pragma once
#include <cstdint>
#include <span>

// {value, reserved, device code}: a map ends with an all-zero row.
struct BidiCodeRow {
    std::uint16_t value;
    std::uint16_t reserved;
    std::uint32_t code;
};
static_assert(sizeof(BidiCodeRow) == 8);

// The value of the first row whose code is `code`; 0 when none.
std::uint16_t BidiLookupCode(const BidiCodeRow* map, std::uint32_t code);

const BidiCodeRow* BidiPaperMap();
const BidiCodeRow* BidiRotatedPaperMap();
const BidiCodeRow* BidiMediaMap();
const BidiCodeRow* BidiOptionMap();

// The items of one device tray: presence, orientation, paper, media, lock.
enum class BidiTrayItem { Presence, Orientation, Paper, Media, Lock };
// The tray's item id (the model's table unless its first row is all zero, else the
// default table); 0 for a tray neither knows.
std::uint16_t BidiTrayItemId(std::uint32_t tray, BidiTrayItem which);
// The paper-source value of a device tray; 0 when the map has no row for it.
std::uint16_t BidiMapDeviceTray(std::uint32_t tray);

// Device tray ids in order of preference as a default tray.
std::span<const std::uint32_t> BidiDefaultTrayPriority();
// Among the non-zero ids of `trays`, the one earliest in the priority list; 0 when none is
// in it.
std::uint32_t BidiPickDefaultTray(std::span<const std::uint32_t> trays);
