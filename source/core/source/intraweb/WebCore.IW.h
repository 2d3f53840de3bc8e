#pragma once

// What the web core does when the host unloads it: clears the hooks and drops the page and frame
// catalogs, the navigation-bar factory and the application class.
void UnloadWebCore();
