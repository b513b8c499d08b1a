// Runs before the first paint (a classic script: the page's policy allows
// only its own files): the loading screen takes the theme the stored
// settings name, so a light-theme user never sees it flash dark.
(function () {
  try {
    var stored = JSON.parse(localStorage.getItem('tvk-settings') || 'null');
    if (stored && stored.state && stored.state.theme === 'light') {
      document.documentElement.classList.remove('dark');
    }
  } catch (e) {
    // Unreadable settings: the page opens dark, as it would anyway.
  }
})();
