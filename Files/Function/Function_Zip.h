#pragma once
// The zip built-ins: zip_unzip, zip_unzip_async, zip_create, zip_add_file and
// zip_save.

// Enters them into the built-in table.
void Zip_RegisterFunctions();
