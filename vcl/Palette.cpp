// Palette
