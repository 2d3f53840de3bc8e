#pragma once

#include <cstdint>

// The theme colours of the program, as 0xRRGGBB. Fixed for the whole run.
struct TAppColor {
  static constexpr std::uint32_t Primary = 0x6B4EE1;
  static constexpr std::uint32_t OnPrimary = 0xFFFFFF;
  static constexpr std::uint32_t SurfaceMuted = 0xF3F4F6;
  static constexpr std::uint32_t SideBarBackground = 0xF9FAFB;
  static constexpr std::uint32_t ErrorText = 0xB3261E;
  static constexpr std::uint32_t GridCellBackground = 0xFFFFFF;
  static constexpr std::uint32_t TextPrimary = 0x32303C;
  static constexpr std::uint32_t TextSecondary = 0x484654;
  static constexpr std::uint32_t TextMuted = 0x71717A;
  static constexpr std::uint32_t KeyHelpBackground = 0xEDEDEE;
  static constexpr std::uint32_t Border = 0xE5E5E5;
  static constexpr std::uint32_t PanelBackground = 0xFFFFFF;
  static constexpr std::uint32_t CardBackground = 0xFFFFFF;
  static constexpr std::uint32_t AlertRed = 0xFF2137;
  static constexpr std::uint32_t SideBarHighlight = 0xDBEAFE;
  static constexpr std::uint32_t SuccessText = 0x036C78;
  static constexpr std::uint32_t TextGrey = 0x828282;
  static constexpr std::uint32_t OnlineGreen = 0x008236;
  static constexpr std::uint32_t OfflineRed = 0xFF0000;
};

// Moves a colour towards white (f > 0: each component c + (255 - c) * f) or towards black
// (f < 0: c * (1 + f)), rounded; f is limited to -1..1.
std::uint32_t LightenColor(std::uint32_t rgb, double f);

// "#RRGGBB", for style sheets.
const char* ColorText(std::uint32_t rgb);
