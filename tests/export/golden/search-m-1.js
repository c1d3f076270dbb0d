fileclerkSearch.messages(0, [
["0001-hostile-msg.html#m1","1994-03-05","<script>x</script>","<script>alert(\"s\")</script> & \"quoted\" 'single' javascript:alert(1)"],
["0002-notice-msg.html#m1","1994-04-02","Ann Archer","Night trains"],
["0003-shapes-thr.html#m1","1994-03-28","Ann Archer","Sleeper cabins"],
["0003-shapes-thr.html#m2","1994-03-29","Bartholomew Fitzgerald-Montgomery","Sleeper cabins"],
["0003-shapes-thr.html#m3","1994-04-01","<img src=x onerror=alert(2)>","Sleeper cabins"],
["0003-shapes-thr.html#m4","1994-04-03","","Sleeper cabins"],
["0003-shapes-thr.html#m5","1994-04-04","Orphan","Sleeper cabins"],
["0003-shapes-thr.html#m6","1994-04-05","Names itself","Sleeper cabins"],
["0003-shapes-thr.html#m7","","Dee Dalton","Sleeper cabins"],
["0004-cut-thr.html#m1","1994-03-05","Writer 1","Cut short"],
["0004-cut-thr.html#m2","1994-03-05","Writer 2","Cut short"],
["0005-short-msg.html#m1","","Author","Subject"]
]);
