// The files of the demo company on disk: its pictures, the article folders and a
// file its attachments point at, laid out as the ERP's Windows folders
// "C:\Holvane\Imagenes" and "C:\Holvane\Articulos" (the demo's settings map them
// to DIR/Imagenes and DIR/Articulos).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

// A picture file of `ancho` x `alto` in the format of `nombre`'s extension (PNG,
// JPG, GIF, BMP…): a gradient, so that a resampled copy is no flat colour.
std::string ImagenDemo(const std::string& nombre, std::uint32_t ancho, std::uint32_t alto);

// Writes them under `dir`, replacing what is there.
void CreateDemoFiles(const std::filesystem::path& dir);
