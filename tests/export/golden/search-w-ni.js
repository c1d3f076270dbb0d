fileclerkSearch.words("ni", [
"night",[1]
]);
