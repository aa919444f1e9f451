// SysUtils
